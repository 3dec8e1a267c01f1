// Replacement allocation functions that count, then hand over to the C library's allocator.
#include "allocation_counter.h"

#include <cstddef>
#include <new>

// glibc's own allocator entries, which the replacements below forward to.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {
long allocations = 0;
long releases = 0;
// A depth, not a flag: pauses may nest, and counting resumes only once the outermost one has ended
// and this is back at 0.
int paused = 0;

// Passes the block straight through, so it can wrap an allocator call; a null result, meaning the
// allocation failed, is not counted.
void *counted(void *block) {
  if (block != nullptr && paused == 0)
    ++allocations;
  return block;
}

// A pause stops only the count, never the freeing. A block made during a pause but released after
// it still counts as a release: the event/release case shows 0 allocations and 1 release per run,
// so the two totals need not match.
void release(void *block) {
  if (block == nullptr)
    return;
  if (paused == 0)
    ++releases;
  __libc_free(block);
}

// A size of 0 is raised to 1 because operator new must return a non-null pointer on success, while
// C allows malloc(0) to return null, which would be taken here for exhausted memory.
void *newBlock(size_t size) {
  void *block = counted(__libc_malloc(size == 0 ? 1 : size));
  if (block == nullptr)
    throw std::bad_alloc();
  return block;
}

void *newAligned(size_t size, std::align_val_t alignment) {
  void *block = counted(__libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size));
  if (block == nullptr)
    throw std::bad_alloc();
  return block;
}
} // namespace

namespace vorn_bench {
allocation_totals allocationTotals() { return {allocations, releases}; }
allocation_pause::allocation_pause() { ++paused; }
allocation_pause::~allocation_pause() { --paused; }
} // namespace vorn_bench

extern "C" {
// These forward to the __libc_ entries because a call to malloc by name would come back to this
// same function without end.
void *malloc(size_t size) noexcept { return counted(__libc_malloc(size)); }
void *calloc(size_t count, size_t size) noexcept { return counted(__libc_calloc(count, size)); }
void *realloc(void *block, size_t size) noexcept {
  void *moved = __libc_realloc(block, size);
  // A block resized in place changes neither total, and nor does a failed call, which leaves the
  // old block valid. A move counts one allocation and one release; growing from null counts the
  // allocation alone.
  if (moved != nullptr && moved != block && paused == 0) {
    ++allocations;
    if (block != nullptr)
      ++releases;
  }
  return moved;
}
void free(void *block) noexcept { release(block); }
}

void *operator new(size_t size) { return newBlock(size); }
void *operator new[](size_t size) { return newBlock(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  return counted(__libc_malloc(size ? size : 1));
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return counted(__libc_malloc(size ? size : 1));
}
void *operator new(size_t size, std::align_val_t alignment) { return newAligned(size, alignment); }
void *operator new[](size_t size, std::align_val_t alignment) { return newAligned(size, alignment); }
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
// The size and alignment arguments go unused, since the allocator finds a block's extent from the
// block itself.
void operator delete(void *block, size_t) noexcept { release(block); }
void operator delete[](void *block, size_t) noexcept { release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete(void *block, std::align_val_t) noexcept { release(block); }
void operator delete[](void *block, std::align_val_t) noexcept { release(block); }
void operator delete(void *block, size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void *block, size_t, std::align_val_t) noexcept { release(block); }
