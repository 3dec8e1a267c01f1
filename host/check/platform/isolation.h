// Running work where a crash cannot take the checker down.
#ifndef VORN_HOST_CHECK_ISOLATION_H
#define VORN_HOST_CHECK_ISOLATION_H

#include <functional>
#include <string>

namespace vorn_host {
namespace check {

// True where runApart really runs the work in a child process (POSIX: fork).
bool canRunApart();

// Runs `work` in a child process and gives back the text it returned. When the child dies instead
// (a signal, an exit of its own), returns false and says how in `crash`. Where no child can be
// forked (Windows) the work runs in this process.
// With `seconds` not 0, a child that has not finished by then is killed, with every process it
// started, and reported as having run out of time.
bool runApart(const std::function<std::string()> &work, std::string &output, std::string &crash,
              unsigned long seconds = 0);

// Notes what the work is doing now: when the child process dies, its crash report says so.
void noteActivity(const std::string &what);

// Sends what the component writes to its debug output (standard error) nowhere, for the rest of this
// process; where the debug output is the platform's own channel, nothing to do.
void discardDebugOutput();

// Runs this program again as `arguments` (program name excluded) followed by --result-file and a
// fresh file name, waits for it and gives back what it wrote there; false with how it ended in
// `crash` when it wrote nothing. Used on Windows to run one check in a process of its own.
bool runSelf(const std::string &arguments, std::string &output, std::string &crash,
             unsigned long seconds = 0);
// In the process runSelf started: a crash ends it at once, with no debugger and no dialog, and
// leaves the last noted activity beside `resultFile` for runSelf to report.
void prepareChild(const std::string &resultFile);
// One argument quoted for a command line that runSelf passes on.
std::string quoteArgument(const std::string &a);

} // namespace check
} // namespace vorn_host

#endif
