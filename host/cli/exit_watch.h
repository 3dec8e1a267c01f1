// The run's end, watched from a process of its own. A component can end the process by a path the
// host never sees: _exit() in a step or on another thread, or while its library is unloaded after
// the summary; the status it leaves (0) would then pass for the run's. So `run` forks first: the
// parent only waits, and the child, which does the run, tells it through a pipe that it is about to
// unload the library and then the status it ends with. An end that does not match what was told is
// reported on standard error, naming the cause, and ends with status 1 (or the status left, when it
// says failure already). POSIX only; elsewhere these do nothing.
#ifndef VORN_HOST_CLI_EXIT_WATCH_H
#define VORN_HOST_CLI_EXIT_WATCH_H

namespace vorn_host {

// Forks the watcher, which never returns; returns in the child (or, when no fork can be made, in
// the one process, unwatched).
void watchExit();
// The run has its status and is about to delete the component and unload the library.
void noteUnloading(int status);
// The run ends now with `status`.
void noteEnd(int status);

} // namespace vorn_host

#endif
