// The replaced global allocation functions and the figures they keep. Every block the probe hands
// out is entered in a table of live blocks with its size, so that a block's size can be read back and
// a free of anything that is not a live block (freed already, a block the host owns) is recognised
// and never carried out. The table lives in pages of its own, outside the heap it measures.
//
// Components allocate with malloc as well as `new`, so on glibc without a sanitizer the malloc family
// is replaced too and forwards to glibc's own entries; a sanitizer owns malloc, so there its
// allocation hooks count every block and only `new`'s blocks are in the table.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sched.h>
#include <sys/mman.h>

#include "check/platform/heap_probe.h"

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VORN_PROBE_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_PROBE_HOOKS 1
#endif
#endif
#if defined(VORN_PROBE_HOOKS)
// The sanitizer runtime's allocator interface (GCC ships no header for it; clang's
// <sanitizer/allocator_interface.h> declares the same).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *, std::size_t),
                                              void (*onFree)(const volatile void *));
std::size_t __sanitizer_get_allocated_size(const volatile void *block);
}
#elif defined(__GLIBC__)
#define VORN_PROBE_MALLOC 1
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void __libc_free(void *block);
}
#endif

namespace {

using vorn_host::check::site_frames;

enum : unsigned char { slot_empty, slot_live, slot_host, slot_gone };

struct slot {
  std::uintptr_t block;
  std::size_t size;
  std::uint64_t stamp; // the allocation's number
  unsigned char state;
  unsigned char frames; // of `site` recorded
  bool component;       // allocated while the component's code ran
  void *site[site_frames];
};

slot *table = nullptr;
std::size_t capacity = 0, used = 0; // used: live, host and gone slots

// Every thread of the host allocates through here (serve's HTTP threads beside the component's): the
// table and its figures are changed by one at a time. A spin lock, as nothing here may allocate, taken
// again by the thread holding it (backtrace() may allocate while a block is entered).
std::atomic_flag tableBusy = ATOMIC_FLAG_INIT;
thread_local int tableHeld = 0;
struct table_lock {
  table_lock() {
    if (tableHeld++ == 0)
      while (tableBusy.test_and_set(std::memory_order_acquire))
        sched_yield();
  }
  ~table_lock() {
    if (--tableHeld == 0)
      tableBusy.clear(std::memory_order_release);
  }
  table_lock(const table_lock &) = delete;
  table_lock &operator=(const table_lock &) = delete;
};

std::size_t liveBlocks = 0;
std::size_t liveBytes = 0;
std::size_t componentBlocks = 0, componentBytes = 0;
thread_local bool componentRunning = false;
std::size_t strays = 0;
std::uint64_t allocations = 0;
bool recording = false, inside = false;
vorn_host::check::stray_free lastStray;

// The last blocks freed: a second free of one of them is told apart from a pointer never seen.
const std::size_t recentCount = 4096;
std::uintptr_t recent[recentCount];
std::size_t recentNext = 0;

// Freed blocks are held back from the C library for a while (the last quarantineCount, at most
// quarantineBytes), so that their addresses are not handed out again at once: a component's second
// free of a block soon after its first then finds no live block and is a stray free, not carried
// out, instead of freeing whatever block took the address next and corrupting the host's heap.
// Blocks of quarantineLargest bytes or more (the C library maps the largest apart) are not held. A
// sanitizer keeps a quarantine of its own, and its hooks count a block live until it is freed there:
// under one, blocks go back at once.
const std::size_t quarantineCount = 1024, quarantineBytes = 4u << 20, quarantineLargest = 64u << 10;
struct held_block {
  void *block;
  std::size_t charged; // what the C library counts in use for it
};
held_block quarantine[quarantineCount];
std::size_t quarantineNext = 0, quarantineHeld = 0, quarantinedBytes = 0;

std::size_t hashOf(std::uintptr_t p) { return static_cast<std::size_t>((p >> 4) * 0x9e3779b97f4a7c15ull); }

slot *find(std::uintptr_t p) {
  if (table == nullptr)
    return nullptr;
  for (std::size_t i = hashOf(p) & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
    if (table[i].state == slot_empty)
      return nullptr;
    if (table[i].block == p && table[i].state != slot_gone)
      return &table[i];
  }
}

bool grow() {
  const std::size_t bigger = capacity == 0 ? 1u << 14 : capacity * 2;
  void *p = mmap(nullptr, bigger * sizeof(slot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return false;
  slot *fresh = static_cast<slot *>(p);
  used = 0;
  for (std::size_t i = 0; i < capacity; ++i) {
    if (table[i].state != slot_live && table[i].state != slot_host)
      continue;
    std::size_t j = hashOf(table[i].block) & (bigger - 1);
    while (fresh[j].state != slot_empty)
      j = (j + 1) & (bigger - 1);
    fresh[j] = table[i];
    ++used;
  }
  if (table != nullptr)
    munmap(table, capacity * sizeof(slot));
  table = fresh;
  capacity = bigger;
  return true;
}

bool enter(void *user, std::size_t n, unsigned char state) {
  if ((used + 1) * 2 > capacity && !grow())
    return false;
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(user);
  std::size_t i = hashOf(p) & (capacity - 1);
  while (table[i].state == slot_live || table[i].state == slot_host)
    i = (i + 1) & (capacity - 1);
  if (table[i].state == slot_empty)
    ++used;
  slot &s = table[i];
  s.block = p;
  s.size = n;
  s.stamp = ++allocations;
  s.state = state;
  s.frames = 0;
  s.component = state == slot_live && componentRunning;
  if (s.component) {
    ++componentBlocks;
    componentBytes += n;
  }
#if defined(__GLIBC__)
  // Only the component's own blocks: a leak is counted in them, and a host block allocated in an
  // answer to the component would be blamed on the component's call. The unwinding is most of what
  // an allocation costs while recording.
  if (recording && !inside && s.component) {
    inside = true; // backtrace may allocate when first called
    void *frames[site_frames + 2];
    const int got = backtrace(frames, site_frames + 2);
    inside = false;
    for (int k = 2; k < got; ++k) // past enter() and allocate()
      s.site[s.frames++] = frames[k];
  }
#endif
  return true;
}

void *rawAllocate(std::size_t n) {
#if defined(VORN_PROBE_MALLOC)
  return __libc_malloc(n);
#else
  return std::malloc(n);
#endif
}

void rawFree(void *p) {
#if defined(VORN_PROBE_MALLOC)
  __libc_free(p);
#else
  std::free(p);
#endif
}

void *allocate(std::size_t n) noexcept {
  void *user = rawAllocate(n == 0 ? 1 : n);
  if (user == nullptr)
    return nullptr;
  const table_lock lock;
  if (!enter(user, n, slot_live)) {
    rawFree(user);
    return nullptr;
  }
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

// The host's blocks and lent storage by range: a free of a pointer into one, not at its start, is a
// stray free too (a component freeing a field of an event record).
struct host_range {
  std::uintptr_t start = 0;
  std::size_t size = 0;
};
const std::size_t hostRangeCount = 256;
host_range hostRanges[hostRangeCount];

void noteHostRange(std::uintptr_t start, std::size_t size) {
  for (host_range &r : hostRanges)
    if (r.size == 0) {
      r = {start, size};
      return;
    }
}

void forgetHostRange(std::uintptr_t start) {
  for (host_range &r : hostRanges)
    if (r.start == start)
      r = host_range();
}

// Why a pointer the table does not know is no block to free at all, or null when it may be one of the
// C library's own (its memalign family): inside storage the host owns, or in a loaded file's image.
const char *notABlock(std::uintptr_t p) {
  for (const host_range &r : hostRanges)
    if (r.size != 0 && p >= r.start && p - r.start < r.size)
      return "inside a text or record the host owns";
#if defined(__GLIBC__)
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(p), &info) != 0)
    return "static storage of a loaded library or program, never a heap block";
#endif
  return nullptr;
}

bool recentlyFreed(std::uintptr_t p) {
  for (std::uintptr_t r : recent)
    if (r == p)
      return true;
  return false;
}

// Whether `p` is a freed block the quarantine still holds (small blocks stay there longer than the
// last frees of every size are remembered).
bool held(std::uintptr_t p) {
  for (std::size_t k = 0; k < quarantineHeld; ++k)
    if (reinterpret_cast<std::uintptr_t>(
            quarantine[(quarantineNext + quarantineCount - 1 - k) % quarantineCount].block) == p)
      return true;
  return false;
}

// What the C library counts in use for a block of `size` bytes asked for.
std::size_t chargedFor(void *user, std::size_t size) {
#if defined(__GLIBC__)
  (void)size;
  return malloc_usable_size(user) + sizeof(std::size_t); // the chunk, its header included
#else
  (void)user;
  return size;
#endif
}

// Puts a freed block in quarantine; the oldest go back to the C library to make room.
void hold(void *user, std::size_t size) {
#if defined(VORN_PROBE_HOOKS)
  const bool own = false;
#else
  const bool own = size < quarantineLargest;
#endif
  if (!own) {
    rawFree(user);
    return;
  }
  const std::size_t charged = chargedFor(user, size);
  while (quarantineHeld == quarantineCount || quarantinedBytes + charged > quarantineBytes) {
    held_block &oldest = quarantine[(quarantineNext + quarantineCount - quarantineHeld) % quarantineCount];
    rawFree(oldest.block);
    quarantinedBytes -= oldest.charged;
    --quarantineHeld;
  }
  quarantine[quarantineNext] = {user, charged};
  quarantineNext = (quarantineNext + 1) % quarantineCount;
  ++quarantineHeld;
  quarantinedBytes += charged;
}

// A free of what is no live block, counted and not carried out: `what` says what it was, and for a
// pointer the table does not know, notABlock's reason or, with none, a block freed or never made.
void countStray(void *user, const char *what) {
  ++strays;
  lastStray.block = user;
  lastStray.what = what != nullptr ? what : "not a live block: freed already, or never allocated";
}

// Frees a live block; anything else is a stray free, counted and not carried out. Pointers the
// probe never saw (glibc's memalign family) go to glibc when `foreignToLibc`.
void release(void *user, bool foreignToLibc) noexcept {
  if (user == nullptr)
    return;
  const table_lock lock;
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(user);
  slot *s = find(p);
  if (s == nullptr || s->state == slot_host) {
    const char *notBlock = s == nullptr ? notABlock(p) : nullptr;
    if (s == nullptr && notBlock == nullptr && foreignToLibc && !recentlyFreed(p) && !held(p)) {
      rawFree(user);
      return;
    }
    countStray(user, s != nullptr ? "a block the host owns" : notBlock);
    return;
  }
  s->state = slot_gone;
  if (s->component) {
    --componentBlocks;
    componentBytes -= s->size;
  }
#if !defined(VORN_PROBE_HOOKS)
  --liveBlocks;
  liveBytes -= s->size;
#endif
  recent[recentNext++ % recentCount] = p;
  hold(user, s->size);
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
extern "C" {
void *malloc(std::size_t n) { return allocate(n); }
void free(void *user) { release(user, true); }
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
  const table_lock lock;
  slot *s = find(reinterpret_cast<std::uintptr_t>(user));
  if (s == nullptr) {
    // A freed block the quarantine holds, or storage that is no block: the C library's realloc would
    // free it under the quarantine or its owner. A stray free, as a second free is; the caller keeps
    // its pointer.
    const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(user);
    const char *notBlock = notABlock(p);
    if (held(p) || notBlock != nullptr) {
      countStray(user, notBlock);
      return nullptr;
    }
    return __libc_realloc(user, n);
  }
  const std::size_t old = s->size;
  void *moved = allocate(n);
  if (moved == nullptr)
    return nullptr;
  std::memcpy(moved, user, old < n ? old : n);
  release(user, false);
  return moved;
}
}
#endif

void *operator new(std::size_t n) { return allocateOrThrow(n); }
void *operator new[](std::size_t n) { return allocateOrThrow(n); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void operator delete(void *p) noexcept { release(p, false); }
void operator delete[](void *p) noexcept { release(p, false); }
void operator delete(void *p, std::size_t) noexcept { release(p, false); }
void operator delete[](void *p, std::size_t) noexcept { release(p, false); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p, false); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p, false); }

namespace vorn_host {
namespace check {

heap_figures heapNow() {
  heap_figures f;
  f.blocks = liveBlocks;
  f.bytes = liveBytes;
#if defined(VORN_PROBE_HOOKS)
  // A sanitizer's malloc blocks are not in the table, so who allocated them is unknown: the whole
  // heap stands for the component's.
  f.componentBlocks = liveBlocks;
  f.componentBytes = liveBytes;
#else
  f.componentBlocks = componentBlocks;
  f.componentBytes = componentBytes;
#endif
#if defined(__GLIBC__)
  // In the heap, and in chunks mapped on their own; the quarantine's blocks are freed already. Both
  // read under the table's lock, so that no block leaves the quarantine between them.
  const table_lock lock;
  const struct mallinfo2 m = mallinfo2();
  const std::size_t inUse = m.uordblks + m.hblkhd;
  f.system = inUse > quarantinedBytes ? inUse - quarantinedBytes : 0;
#endif
  return f;
}

bool blockSize(const void *block, std::size_t &size) {
  const table_lock lock;
  const slot *s = find(reinterpret_cast<std::uintptr_t>(block));
  if (block == nullptr || s == nullptr || s->state != slot_live)
    return false;
  size = s->size;
  return true;
}

std::uint64_t blockStamp(const void *block, std::size_t &size) {
  const table_lock lock;
  const slot *s = find(reinterpret_cast<std::uintptr_t>(block));
  if (block == nullptr || s == nullptr || s->state != slot_live)
    return 0;
  size = s->size;
  return s->stamp;
}

bool knowsEveryBlock() {
#if defined(VORN_PROBE_MALLOC)
  // Only while the replaced malloc is the one called: a tool that puts its own allocator in front of
  // the program's (valgrind does) leaves the table without the component's blocks.
  static const bool replaced = [] {
    void *(*volatile call)(std::size_t) = &std::malloc;
    void *block = call(24);
    std::size_t size = 0;
    const bool known = blockStamp(block, size) != 0;
    std::free(block);
    return known;
  }();
  return replaced;
#else
  return false; // a sanitizer's malloc blocks are not in the table
#endif
}

void componentRuns(bool component) { componentRunning = component; }

void adoptHostBlock(void *block, std::size_t size) {
  const table_lock lock;
  if (!enter(block, size, slot_host))
    std::abort();
  noteHostRange(reinterpret_cast<std::uintptr_t>(block), size);
}

void dropHostBlock(void *block) {
  const table_lock lock;
  slot *s = find(reinterpret_cast<std::uintptr_t>(block));
  if (s != nullptr && s->state == slot_host)
    s->state = slot_gone;
  forgetHostRange(reinterpret_cast<std::uintptr_t>(block));
}

std::size_t strayFrees() { return strays; }

stray_free lastStrayFree() { return lastStray; }

void watchLibrary(const std::string &) {}

void *hostBlock(std::size_t size) {
  void *user = rawAllocate(size == 0 ? 1 : size);
  if (user == nullptr || !enter(user, size, slot_host))
    std::abort();
  noteHostRange(reinterpret_cast<std::uintptr_t>(user), size);
  return user;
}

void freeHostBlock(void *block) {
  if (block == nullptr)
    return;
  slot *s = find(reinterpret_cast<std::uintptr_t>(block));
  if (s == nullptr || s->state != slot_host)
    std::abort(); // the checker's own misuse
  s->state = slot_gone;
  forgetHostRange(reinterpret_cast<std::uintptr_t>(block));
  rawFree(block);
}

void keepFreeMemory() {
#if defined(__GLIBC__)
  // Large blocks from the heap, not a mapping of their own each (the largest threshold the C library
  // takes: 32 MiB on 64-bit systems, 512 KiB on 32-bit ones), and the heap's top kept up to 128 MiB.
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0)
    mallopt(M_MMAP_THRESHOLD, 512 << 10);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}

const char *platformLimitation(const char *) { return nullptr; }

void recordSites(bool on) {
#if defined(__GLIBC__)
  static bool primed = false;
  if (on && !primed) {
    // backtrace's first call loads its unwinder, which allocates for good: done before any figure.
    inside = true;
    void *frames[2];
    backtrace(frames, 2);
    inside = false;
    primed = true;
  }
#endif
  recording = on;
}

std::uint64_t allocationStamp() { return allocations; }

std::vector<allocation_site> liveSince(std::uint64_t stamp) {
  std::vector<allocation_site> sites;
  std::size_t candidates = 0;
  for (std::size_t i = 0; i < capacity; ++i)
    candidates += table[i].state == slot_live && table[i].stamp > stamp && table[i].frames != 0;
  sites.reserve(candidates + 1); // the only allocation: the table is not changed while it is read
  for (std::size_t i = 0; i < capacity; ++i) {
    const slot &s = table[i];
    if (s.state != slot_live || s.stamp <= stamp || s.frames == 0)
      continue;
    allocation_site *same = nullptr;
    for (allocation_site &a : sites)
      if (a.frameCount == s.frames && std::equal(a.frames, a.frames + a.frameCount, s.site))
        same = &a;
    if (same == nullptr) {
      sites.emplace_back();
      same = &sites.back();
      same->frameCount = s.frames;
      std::copy(s.site, s.site + s.frames, same->frames);
    }
    ++same->blocks;
    same->bytes += s.size;
  }
  return sites;
}

const char *heapMethod() {
#if defined(VORN_PROBE_HOOKS)
  return "block sizes of new's blocks from the host's replaced operator new/delete, live blocks from the "
         "sanitizer's allocation hooks, malloc bytes from mallinfo2";
#else
  return "block sizes and live blocks from the host's replaced operator new/delete and malloc family, "
         "malloc bytes from mallinfo2";
#endif
}

} // namespace check
} // namespace vorn_host
