// What the component guard's parts share: the report armed for the current step, and the hooks each
// platform installs (component_guard_posix.cpp, component_guard_windows.cpp).
#ifndef VORN_HOST_COMPONENT_GUARD_STATE_H
#define VORN_HOST_COMPONENT_GUARD_STATE_H

#include <atomic>
#include <cstddef>
#include <functional>

namespace vorn_host {
namespace guard_detail {

// True while a step is in the component; the hooks report only then.
extern std::atomic<bool> armed;

// Writes the armed report with `description` and ends the process with status 1. Async-signal-safe.
[[noreturn]] void reportAndExit(const char *description);
// Ends the process with `status` at once: no exit hook, no library's teardown, which after a crash or
// an exit from inside the component can fault in its broken state (seen under wine: the report written,
// then the process ended by a fault instead of status 1). Async-signal-safe.
[[noreturn]] void endProcess(int status);
// For an exit(): tells the guard's onExit() notice, if any, then reportAndExit().
[[noreturn]] void reportExit(const char *description);

// A description built without allocation, for the hooks.
struct description {
  char text[160] = {};
  std::size_t length = 0;
  description &add(const char *s);
  description &add(long long n);
};

// Runs `call`, coming back from a fatal signal on this thread while armed (component_guard::catchingCrashes).
int catching(const std::function<void()> &call);

void installHooks();
void removeHooks();

} // namespace guard_detail
} // namespace vorn_host

#endif
