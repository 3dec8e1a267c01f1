// Windows: components built with mingw allocate through the C runtime's malloc, shared with the host.
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <windows.h>

#include "check/platform/heap_probe.h"

namespace vorn_host {
namespace check {

heap_figures heapNow() {
  heap_figures f;
  HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  if (heap == nullptr || !HeapLock(heap))
    return f;
  PROCESS_HEAP_ENTRY entry;
  entry.lpData = nullptr;
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
      ++f.blocks;
      f.bytes += entry.cbData;
    }
  }
  HeapUnlock(heap);
  f.system = f.bytes;
  return f;
}

bool blockSize(const void *block, std::size_t &size) {
  if (block == nullptr)
    return false;
  size = _msize(const_cast<void *>(block));
  return size != static_cast<std::size_t>(-1);
}

std::size_t strayFrees() { return 0; }

stray_free lastStrayFree() { return {}; }

void *hostBlock(std::size_t size) {
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr)
    std::abort();
  return block;
}

void freeHostBlock(void *block) { std::free(block); }

// A library linked statically with mingw's C++ runtime keeps about 19 KB of that runtime (its
// emergency exception buffer among it) from every load.
const char *platformLimitation(const char *check) {
  return std::strcmp(check, "reloads") == 0
             ? "a library linked statically with mingw's C++ runtime keeps about 19 KB of it from every load"
             : nullptr;
}

void recordSites(bool) {}
std::uint64_t allocationStamp() { return 0; }
std::vector<allocation_site> liveSince(std::uint64_t) { return {}; }
std::string whereAllocated(const allocation_site &, const std::string &) { return std::string(); }

const char *heapMethod() {
  return "block sizes from _msize, live blocks from a walk of the C runtime's heap";
}

} // namespace check
} // namespace vorn_host
