// component_guard: reports a component that ends the process, crashes or hangs while a step is in it.
//
// The component runs in the host's process: the panel model, the ownership ledger and the transcript
// live here between the calls, so a step is watched from inside instead of from a child process.
// Before each step the caller flushes its outputs and arms the guard with the report texts, formatted
// in advance; if the component then calls exit(), takes a fatal signal or does not return within the
// time limit, the guard writes those texts with the fault's description and ends the process with
// status 1. The report path uses no locks and no allocation (write(), rename(), _exit()), so it is
// safe in a signal handler and while the component holds any lock.
//   - exit():  an exit hook (glibc's on_exit, which gives the status; atexit elsewhere).
//   - signals: handlers for the fatal signals on an alternate stack (a stack overflow still reports).
//     A fatal signal while no step is armed is passed on to the handler that was there before.
//   - a hang:  a watchdog thread with the step's deadline.
// A host that goes on after a crash (`vorn-host serve`) runs its calls in catchingCrashes(): a fatal
// signal on that thread while armed then jumps back there instead of ending the process.
// One guard at a time in a process.
#ifndef VORN_HOST_COMPONENT_GUARD_H
#define VORN_HOST_COMPONENT_GUARD_H

#include <functional>
#include <string>
#include <vector>

namespace vorn_host {

// What a fault writes to one file descriptor: `before`, the fault's description, `after`.
struct fault_output {
  int fd = -1;
  std::string before;
  std::string after;
};

// A file renamed when a fault ends the process (a trace written to a temporary file is put in place).
struct fault_rename {
  std::string from;
  std::string to;
};

class component_guard {
public:
  // `timeoutSeconds` 0: no time limit.
  explicit component_guard(int timeoutSeconds);
  component_guard(const component_guard &) = delete;
  component_guard &operator=(const component_guard &) = delete;
  ~component_guard();

  // From now until disarm(), a fault writes every output, does the renames, and ends the process
  // with status 1. The texts are copied.
  void arm(std::vector<fault_output> outputs, std::vector<fault_rename> renames);
  void disarm();
  int timeoutSeconds() const { return timeout_; }
  // Runs `call` so that a fatal signal on this thread while the guard is armed comes back here: the
  // guard is disarmed and the signal's number returned (0 when `call` returned). What the frames
  // jumped over held is lost, and the component is beyond use: never to be called or deleted again.
  // An exit() in `call`, a hang past the time limit and a fault on another thread are still
  // reported and end the process. Not nested. On Windows it only calls.
  int catchingCrashes(const std::function<void()> &call);
  // Called when the component calls exit() while armed, with the fault's description, before the
  // report is written and the process ends: e.g. to tell a page. Not from a signal handler, so it
  // may lock and allocate; a fault in it is reported as the component's.
  void onExit(std::function<void(const char *description)> notice);

private:
  int timeout_;
};

// A fatal signal as a fault's description names it: "SIGSEGV (segmentation fault)"; "signal N" for
// one the guard does not handle.
std::string signalName(int number);

// Writes the outputs with `description` and does the renames; for the guard and its tests.
void writeFaultReport(const std::vector<fault_output> &outputs, const std::vector<fault_rename> &renames,
                      const char *description);

} // namespace vorn_host

#endif
