// What the checker measures of the process's heap: live blocks and bytes, and the size of one block.
//
// Linux and other ELF systems: the executable that links this library replaces the global operator
// new/delete family and, on glibc, the malloc family; by ELF interposition a component library's
// malloc calls the replacement too, so every block records the size asked for. Windows (mingw, static
// libstdc++ in each DLL): blocks come from the C runtime's malloc, so `_msize` gives a block's size and a
// walk of the C runtime's heap counts what is live; the library's own calls of the malloc family go
// through the probe (watchLibrary), which tells its stray frees.
#ifndef VORN_HOST_CHECK_HEAP_PROBE_H
#define VORN_HOST_CHECK_HEAP_PROBE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn_host {
namespace check {

struct heap_figures {
  std::size_t blocks = 0; // live blocks
  std::size_t bytes = 0;  // live bytes asked for
  std::size_t system = 0; // bytes in use as the C library's allocator counts them (0 when unknown)
  // Of the live blocks, those allocated while the component's code ran (componentRuns), outside the
  // host's answers: the component's own, what a leak is counted in.
  std::size_t componentBlocks = 0, componentBytes = 0;
};

heap_figures heapNow();
std::string describe(const heap_figures &f);
// The size asked for when the live block at `block` was allocated; false when it is not known.
bool blockSize(const void *block, std::size_t &size);
// A number naming the live block at `block` (another one once it is freed and allocated again), with
// its size asked for; 0 when it is not a live block the probe knows.
std::uint64_t blockStamp(const void *block, std::size_t &size);
// True when the probe knows every block a component allocates (blockStamp's 0 is then no heap block).
bool knowsEveryBlock();
// Who runs on this thread from now on: the component's code (true) or the host's.
void componentRuns(bool component);
// Frees of a pointer that was not a live block (freed twice, a block the host owns, or never
// allocated here): counted and never carried out. Never decreases; 0 where it cannot be counted.
std::size_t strayFrees();
// The last stray free: the pointer, and what it was ("a block the host owns", "not a live block:
// freed already, or never allocated").
struct stray_free {
  const void *block = nullptr;
  const char *what = "";
};
stray_free lastStrayFree();
// Makes the probe see the frees of the component library just loaded from `file`. ELF: nothing to
// do (interposition reaches every library). Windows: the library's import slots of the C runtime's
// malloc, calloc, realloc and free are pointed at the probe, which keeps a table of the blocks they
// hand out.
void watchLibrary(const std::string &file);
// A block owned by the host (request texts): a component's free of it is a stray free. Never null.
void *hostBlock(std::size_t size);
void freeHostBlock(void *block);
// Storage of the host's from elsewhere (guarded pages), entered as a host block while lent and
// forgotten when taken back; a free of it meanwhile is a stray free.
void adoptHostBlock(void *block, std::size_t size);
void dropHostBlock(void *block);
// Keeps the heap's free memory in the process instead of handing it back to the system whenever the
// top of the heap or a large block is freed: a component that builds and drops large texts would
// otherwise fault fresh pages in on most calls (a quarter of a check's time went to it). Called once,
// before the checks; the figures are unchanged (they count blocks in use, not pages held).
void keepFreeMemory();
// A limitation of this platform that makes `check` fail whatever the component, or null.
const char *platformLimitation(const char *check);
// Where leaked blocks were allocated (during the leak checks): while recording, every allocation of
// the component's own (componentRuns) keeps its return addresses; liveSince groups the blocks still
// live that were allocated after a stamp by those addresses. Empty where the platform gives no
// backtraces.
const unsigned site_frames = 8;
struct allocation_site {
  void *frames[site_frames] = {};
  unsigned frameCount = 0;
  std::size_t blocks = 0, bytes = 0;
};
void recordSites(bool on);
std::uint64_t allocationStamp();
std::vector<allocation_site> liveSince(std::uint64_t stamp);
// The function (and file:line with debug information) in `library` that allocated at `site`; empty
// when no frame lies in it.
std::string whereAllocated(const allocation_site &site, const std::string &library);
// How the figures are obtained, for the report.
const char *heapMethod();

} // namespace check
} // namespace vorn_host

#endif
