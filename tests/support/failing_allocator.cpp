/*
 * Makes heap requests fail on demand by standing in for malloc, calloc, realloc and operator new.
 * On Windows the program's import slots are redirected during static construction; elsewhere the
 * __wrap_ functions take the calls, which relies on the linker's --wrap option. Both routes end in
 * one decision function that reads shared counters, reset by arm() and still readable after
 * disarm(). The counters are plain globals without a lock, so one thread at a time may use them.
 */
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include "check/platform/import_table.h"
#endif

namespace {

bool armed = false;
// How many requests succeed before failures begin; 0 fails the first one.
long failFrom = 0;
long counted = 0;
// A depth and not a flag, so pauses can nest.
int paused = 0;
long newWhileArmed = 0;
std::size_t largest = 0;

bool fails(std::size_t size) {
  if (!armed || paused != 0)
    return false;
  if (size > largest)
    largest = size;
  // After arm(2) requests 0 and 1 pass and every later one fails until disarm(). A huge request
  // fails whatever its turn, and it is counted too.
  return counted++ >= failFrom || size >= vorn_test::failing_allocator::huge_request;
}

void *(*realMalloc)(std::size_t) = nullptr;
void *(*realCalloc)(std::size_t, std::size_t) = nullptr;
void *(*realRealloc)(void *, std::size_t) = nullptr;

void *failingMalloc(std::size_t size) { return fails(size) ? nullptr : realMalloc(size); }
void *failingCalloc(std::size_t count, std::size_t size) {
  // A product that overflows counts as huge.
  const std::size_t total = size != 0 && count > std::size_t(-1) / size ? std::size_t(-1) : count * size;
  return fails(total) ? nullptr : realCalloc(count, size);
}
// On a refusal the old block stays valid and still belongs to the caller, as with the real
// realloc.
void *failingRealloc(void *block, std::size_t size) {
  return fails(size) ? nullptr : realRealloc(block, size);
}

} // namespace

#if defined(_WIN32)
namespace {
// Installed before any test runs: the program's malloc, calloc and realloc slots point here.
struct imports_replaced {
  imports_replaced() {
    HMODULE self = GetModuleHandleA(nullptr);
    realMalloc = reinterpret_cast<void *(*)(std::size_t)>(vorn_host::check::replaceImport(
        self, "msvcrt.dll", "malloc", reinterpret_cast<void *>(failingMalloc)));
    realCalloc = reinterpret_cast<void *(*)(std::size_t, std::size_t)>(vorn_host::check::replaceImport(
        self, "msvcrt.dll", "calloc", reinterpret_cast<void *>(failingCalloc)));
    realRealloc = reinterpret_cast<void *(*)(void *, std::size_t)>(vorn_host::check::replaceImport(
        self, "msvcrt.dll", "realloc", reinterpret_cast<void *>(failingRealloc)));
  }
} const replaced;
} // namespace
#else
extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);
void *__real_realloc(void *block, std::size_t size);
void *__wrap_malloc(std::size_t size) {
  // Set on every call, because allocations can come before any initialiser in this program has
  // run.
  realMalloc = __real_malloc;
  return failingMalloc(size);
}
void *__wrap_calloc(std::size_t count, std::size_t size) {
  realCalloc = __real_calloc;
  return failingCalloc(count, size);
}
void *__wrap_realloc(void *block, std::size_t size) {
  realRealloc = __real_realloc;
  return failingRealloc(block, size);
}
}
#endif

// The replacements below pair `new` with malloc and `delete` with free; optimised, GCC sees a block
// from `new` reach free and warns, not knowing they are a pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t size) {
  if (armed && paused == 0)
    ++newWhileArmed;
  // malloc(0) may return null, which would be taken for exhaustion, so at least one byte is
  // requested.
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace vorn_test {
namespace failing_allocator {

void arm(long from) {
  counted = 0;
  failFrom = from;
  newWhileArmed = 0;
  largest = 0;
  armed = true;
}

long disarm() {
  armed = false;
  return counted;
}

long newCalls() { return newWhileArmed; }
std::size_t largestRequest() { return largest; }

pause::pause() { ++paused; }
pause::~pause() { --paused; }

} // namespace failing_allocator
} // namespace vorn_test
