// crash_guard: runs a call into the component so that a fault in it (a bad access, an abort, a bad
// instruction or arithmetic) is caught on the calling thread instead of ending the host. The thread
// jumps back out of the component; the component is then beyond use and must be abandoned, never
// called or deleted again, and its library left loaded. POSIX only, like `vorn-host serve`.
#ifndef VORN_HOST_SERVE_CRASH_GUARD_H
#define VORN_HOST_SERVE_CRASH_GUARD_H

#include <functional>
#include <string>

namespace vorn_host {

// Runs `call`; returns 0 when it returned, or the number of the signal that stopped it. Not nested.
// A fault outside a guarded call ends the process as it would have without the guard.
int runGuarded(const std::function<void()> &call);

// "SIGSEGV (a bad memory access)" and so on.
std::string signalText(int signal);

} // namespace vorn_host

#endif
