// What the checker measures of the process's heap: live blocks and bytes, and the size of one block.
//
// Linux and other ELF systems: the executable that links this library replaces the global operator
// new/delete family and, on glibc, the malloc family; by ELF interposition a component library's
// malloc calls the replacement too, so every block records the size asked for. Windows (mingw, static libstdc++ in each DLL):
// blocks come from the C runtime's malloc, so `_msize` gives a block's size and a walk of the C
// runtime's heap counts what is live.
#ifndef VORN_HOST_CHECK_HEAP_PROBE_H
#define VORN_HOST_CHECK_HEAP_PROBE_H

#include <cstddef>
#include <string>

namespace vorn_host {
namespace check {

struct heap_figures {
  std::size_t blocks = 0; // live blocks
  std::size_t bytes = 0;  // live bytes asked for
  std::size_t system = 0; // bytes in use as the C library's allocator counts them (0 when unknown)
};

heap_figures heapNow();
std::string describe(const heap_figures &f);
// The size asked for when the live block at `block` was allocated; false when it is not known.
bool blockSize(const void *block, std::size_t &size);
// Frees of a pointer that was not a live block (freed twice, or never allocated here). Never
// decreases; 0 where it cannot be counted.
std::size_t strayFrees();
// How the figures are obtained, for the report.
const char *heapMethod();

} // namespace check
} // namespace vorn_host

#endif
