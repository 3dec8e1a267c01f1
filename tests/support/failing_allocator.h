// An allocator for tests that fails on demand: while armed, the allocation numbered `from` and every
// later one fail, and so does every request of `huge_request` bytes or more, so that no test makes a
// gigabyte allocation. The host's own work is never failed: injection pauses while a
// failing_allocator::pause is alive (failing_host holds one while it handles a message).
//
// It reaches the code linked into the test program (strings, helper, component, and the C++ runtime):
// through the linker's --wrap of malloc, calloc and realloc on ELF targets, and through the program's
// own import slots on Windows. It also counts calls of the global operator new while armed, which
// the component must never make.
#ifndef VORN_TESTS_FAILING_ALLOCATOR_H
#define VORN_TESTS_FAILING_ALLOCATOR_H

#include <cstddef>

#include "table_host.h"

namespace vorn_test {

namespace failing_allocator {
const std::size_t huge_request = std::size_t(1) << 30;

void arm(long from); // allocations numbered `from` on fail; counting restarts at 0
long disarm();       // the allocations counted while armed
long newCalls();     // calls of the global operator new while armed
// The largest request made while armed (also the ones that failed), in bytes.
std::size_t largestRequest();

class pause {
public:
  pause();
  ~pause();
  pause(const pause &) = delete;
  pause &operator=(const pause &) = delete;
};
} // namespace failing_allocator

// A table host whose own allocations never fail.
class failing_host : public table_host {
public:
  void *callback(void *data, int type) override {
    failing_allocator::pause paused;
    return table_host::callback(data, type);
  }
};

} // namespace vorn_test

#endif
