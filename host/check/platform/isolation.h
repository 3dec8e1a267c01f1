// Running the checker's work in a process of its own, so that a crash, an exit, an exception or a
// hang of the component is reported instead of taking the checker down, and every process the job
// starts ends with it. POSIX forks and runs the job in the child (under a supervisor, in a PID
// namespace on Linux where one can be made); Windows starts this program again with the options and
// the job's name and input, in a job object. Either way the job's end is taken only when it comes
// sealed with a token the job is given once its work is done (check/jobs.h), and the job then exits
// through the checker's own path: nothing the component writes while it is loaded can stand for it.
#ifndef VORN_HOST_CHECK_ISOLATION_H
#define VORN_HOST_CHECK_ISOLATION_H

#include <string>

#include "check/check_options.h"

namespace vorn_host {
namespace check {

// A piece of the checker's work, named so that a process started afresh can run it (check/jobs.h).
struct apart_job {
  std::string name;
  std::string input;
};

struct apart_end {
  enum class how { returned, exited, signalled, exception, timed_out, not_started };
  how ended = how::not_started;
  int code = 0;         // exited: the status; signalled: the signal or exception code
  std::string output;   // returned: what the job gave back
  std::string words;    // how it ended, in words ("exited with status 3", "was killed by SIGSEGV")
  std::string activity; // the last activity the job noted
  std::string verdict;  // a rule the process found broken as it died (see noteVerdict)
  std::string captured; // its standard output and error when `capture` was asked for: head and
                        // tail (check/kept_output.h), however much it wrote
  bool returned() const { return ended == how::returned; }
};

// Runs `job` apart and waits for it, at most `seconds` (0: no limit) before killing it with every
// process it started; on its end, whatever it started is ended too. With `capture`, its standard
// output and error go to `captured` instead of this process's. On Linux the calling process becomes
// a subreaper, and after each job every child left to it is killed: call it from a process whose
// only children are its jobs (the checker's).
apart_end runApart(const check_options &o, const apart_job &job, unsigned long seconds, bool capture);

// Runs the job named in `o` (o.job, its input in o.jobInput) in this process and writes its end to
// o.resultFile: the other half of runApart where the process was started afresh. Returns the status.
int serveJob(const check_options &o);

// Notes what the job is doing now: a process that dies reports it. Cheap; called for every step.
void noteActivity(const std::string &what);
// Notes, from a signal or exception handler, the rule the dying process broke (no allocation).
void noteVerdict(const char *rule);

} // namespace check
} // namespace vorn_host

#endif
