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

// Components allocate with malloc (never `new`, whose out-of-memory path throws), so malloc is
// counted too. Without a sanitizer, glibc's malloc family is replaced here and forwards to glibc's own
// entries; a sanitizer owns malloc, so there its allocation hooks count every block instead.
#if defined(__SANITIZE_ADDRESS__)
#define VORN_PROBE_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_PROBE_HOOKS 1
#endif
#endif
#if defined(VORN_PROBE_HOOKS)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#define VORN_PROBE_MALLOC 1
#include <cstring>
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void __libc_free(void *block);
}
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
#if defined(VORN_PROBE_MALLOC)
  void *raw = __libc_malloc(sizeof(block_header) + n);
#else
  void *raw = std::malloc(sizeof(block_header) + n);
#endif
  if (raw == nullptr)
    return nullptr;
  block_header *h = static_cast<block_header *>(raw);
  void *user = h + 1;
  h->size = n;
  h->tag = tagFor(user);
#if !defined(VORN_PROBE_HOOKS)
  ++liveBlocks;
  liveBytes += n;
#endif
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
#if defined(VORN_PROBE_MALLOC)
  --liveBlocks;
  liveBytes -= h->size;
  __libc_free(h);
#elif defined(VORN_PROBE_HOOKS)
  std::free(h);
#else
  --liveBlocks;
  liveBytes -= h->size;
  std::free(h);
#endif
}

#if defined(VORN_PROBE_HOOKS)
// Every block the sanitizer's allocator hands out or takes back, `new`'s included (they are malloc's).
void countMalloc(const volatile void *, std::size_t size) {
  ++liveBlocks;
  liveBytes += size;
}
void countFree(const volatile void *block) {
  if (block == nullptr)
    return;
  --liveBlocks;
  liveBytes -= __sanitizer_get_allocated_size(const_cast<const void *>(block));
}
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree);
#endif

} // namespace

#if defined(VORN_PROBE_MALLOC)
// malloc's blocks carry the same header as `new`'s; a block without it (from memalign and the
// like, which are not replaced) goes back to glibc untouched.
extern "C" {
void *malloc(std::size_t n) { return allocate(n); }
void free(void *user) {
  if (user == nullptr)
    return;
  if (headerOf(user)->tag == tagFor(user))
    release(user);
  else
    __libc_free(user);
}
void *calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size)
    return nullptr;
  void *user = allocate(count * size);
  if (user != nullptr)
    std::memset(user, 0, count * size);
  return user;
}
void *realloc(void *user, std::size_t n) {
  if (user == nullptr)
    return allocate(n);
  if (headerOf(user)->tag != tagFor(user))
    return __libc_realloc(user, n);
  void *moved = allocate(n);
  if (moved == nullptr)
    return nullptr;
  const std::size_t old = headerOf(user)->size;
  std::memcpy(moved, user, old < n ? old : n);
  release(user);
  return moved;
}
}
#endif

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
#if defined(VORN_PROBE_HOOKS)
  return "block sizes from the host's replaced operator new/delete, live blocks from the sanitizer's "
         "allocation hooks, malloc bytes from mallinfo2";
#else
  return "block sizes and live blocks from the host's replaced operator new/delete and malloc family, "
         "malloc bytes from mallinfo2";
#endif
}

} // namespace check
} // namespace vorn_host
