// The run's end, watched from a process of its own. A component can end the process by a path the
// host never sees (_exit() in a step, on a thread of its own, while its library is unloaded), and the
// status it leaves (0) would pass for the run's. So `run` forks first: the parent only waits, and the
// child, which does the run, notes where it is in a page shared with it and, through a pipe, the
// status it ends with. An end with another status, or with none told, is reported on standard error
// naming where the run was, and ends with status 1 (or the status left, when it says failure
// already). POSIX only; elsewhere these do nothing.
#ifndef VORN_HOST_CLI_EXIT_WATCH_H
#define VORN_HOST_CLI_EXIT_WATCH_H

#include <string>

namespace vorn_host {

// Forks the watcher, which never returns; returns in the child (or, when no fork can be made, in
// the one process, unwatched).
void watchExit();
// Where the run is now, in the words of a fault report ("at x.session:4", "while its library was
// unloaded at the end of the session"); empty between calls into the component.
void notePlace(const std::string &place);
// The run ends now with `status`.
void noteEnd(int status);
// A command's main function run under the watch: watchExit(), `body`, its standard output flushed,
// noteEnd with its status, which it returns.
int watchedMain(int (*body)(int argc, char **argv), int argc, char **argv);

} // namespace vorn_host

#endif
