// The replaced global allocation functions and the figures they keep. Each block carries a header
// with its size and a tag derived from its address, so that a block's size can be read back and a
// pointer that is not a live block (freed already, or from elsewhere) is recognised on free.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "check/platform/heap_probe.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

struct alignas(std::max_align_t) block_header {
  std::size_t size;
  std::uintptr_t tag;
};

std::size_t liveBlocks = 0;
std::size_t liveBytes = 0;
std::size_t strays = 0;

std::uintptr_t tagFor(const void *user) { return reinterpret_cast<std::uintptr_t>(user) ^ 0x5a3c96e1u; }

block_header *headerOf(const void *user) {
  return reinterpret_cast<block_header *>(const_cast<char *>(static_cast<const char *>(user)) -
                                          sizeof(block_header));
}

void *allocate(std::size_t n) noexcept {
  if (n > SIZE_MAX - sizeof(block_header))
    return nullptr;
  void *raw = std::malloc(sizeof(block_header) + n);
  if (raw == nullptr)
    return nullptr;
  block_header *h = static_cast<block_header *>(raw);
  void *user = h + 1;
  h->size = n;
  h->tag = tagFor(user);
  ++liveBlocks;
  liveBytes += n;
  return user;
}

void *allocateOrThrow(std::size_t n) {
  for (;;) {
    if (void *p = allocate(n))
      return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr)
      throw std::bad_alloc();
    handler();
  }
}

void release(void *user) noexcept {
  if (user == nullptr)
    return;
  block_header *h = headerOf(user);
  if (h->tag != tagFor(user)) {
    ++strays; // not a live block: counted, never passed to free
    return;
  }
  h->tag = 0;
  --liveBlocks;
  liveBytes -= h->size;
  std::free(h);
}

} // namespace

void *operator new(std::size_t n) { return allocateOrThrow(n); }
void *operator new[](std::size_t n) { return allocateOrThrow(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }

namespace vorn_host {
namespace check {

heap_figures heapNow() {
  heap_figures f;
  f.blocks = liveBlocks;
  f.bytes = liveBytes;
#if defined(__GLIBC__)
  const struct mallinfo2 m = mallinfo2();
  f.system = m.uordblks + m.hblkhd; // in the heap, and in chunks mapped on their own
#endif
  return f;
}

bool blockSize(const void *block, std::size_t &size) {
  if (block == nullptr)
    return false;
  const block_header *h = headerOf(block);
  if (h->tag != tagFor(block))
    return false;
  size = h->size;
  return true;
}

std::size_t strayFrees() { return strays; }

const char *heapMethod() {
  return "block sizes and live blocks from the host's replaced operator new/delete, malloc bytes from "
         "mallinfo2";
}

} // namespace check
} // namespace vorn_host
