// Windows: components built with mingw allocate through the C runtime's malloc, shared with the host.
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

const char *heapMethod() {
  return "block sizes from _msize, live blocks from a walk of the C runtime's heap";
}

} // namespace check
} // namespace vorn_host
