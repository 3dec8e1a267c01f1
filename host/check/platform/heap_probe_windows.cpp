// Windows: components built with mingw allocate through the C runtime's malloc, shared with the host.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <windows.h>

#include "check/platform/heap_probe.h"
#include "check/platform/import_table.h"

namespace vorn_host {
namespace check {

namespace {

// The blocks the watched library allocated and the host's request texts, by address: an open-addressed
// table (linear probing, deletion by shifting back) in pages of its own, outside the heap it measures.
enum : unsigned char { slot_empty, slot_live, slot_host };
struct slot {
  std::uintptr_t block;
  std::size_t size;
  std::uint64_t stamp;
  unsigned char state;
  bool component; // allocated while the component's code ran
};
const std::size_t tableSlots = std::size_t(1) << 18;
slot *table = nullptr;
std::size_t used = 0;
// The last blocks the library freed: a second free of one is told from a free of a stranger's block.
const std::size_t recentCount = 64;
std::uintptr_t recent[recentCount] = {};
std::size_t recentNext = 0;
std::size_t strays = 0;
stray_free lastStray;
std::uint64_t stamps = 0;
std::size_t componentBlocks = 0, componentBytes = 0;
thread_local bool componentRunning = false;

bool makeTable() {
  if (table == nullptr)
    table = static_cast<slot *>(
        VirtualAlloc(nullptr, tableSlots * sizeof(slot), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  return table != nullptr;
}

std::size_t home(std::uintptr_t p) { return (p >> 3) * 2654435761u % tableSlots; }

// (Not const void *: GCC takes a const pointer to fresh memory for a read of it.)
std::uintptr_t address(void *block) { return reinterpret_cast<std::uintptr_t>(block); }

slot *find(std::uintptr_t p) {
  if (table == nullptr || p == 0)
    return nullptr;
  for (std::size_t i = home(p);; i = (i + 1) % tableSlots) {
    if (table[i].state == slot_empty)
      return nullptr;
    if (table[i].block == p)
      return &table[i];
  }
}

void forgetRecent(std::uintptr_t p) {
  for (std::uintptr_t &r : recent)
    if (r == p)
      r = 0;
}

void enter(std::uintptr_t p, unsigned char state, std::size_t size) {
  if (p == 0 || used + 1 >= tableSlots / 2) // full: the block goes unwatched
    return;
  forgetRecent(p);
  std::size_t i = home(p);
  while (table[i].state != slot_empty && table[i].block != p)
    i = (i + 1) % tableSlots;
  if (table[i].state == slot_empty)
    ++used;
  table[i].block = p;
  table[i].state = state;
  table[i].size = size;
  table[i].stamp = ++stamps;
  table[i].component = state == slot_live && componentRunning;
  if (table[i].component) {
    ++componentBlocks;
    componentBytes += size;
  }
}

void leave(std::uintptr_t p) {
  slot *s = find(p);
  if (s == nullptr)
    return;
  std::size_t gap = static_cast<std::size_t>(s - table);
  if (s->component) {
    --componentBlocks;
    componentBytes -= s->size;
  }
  table[gap].state = slot_empty;
  --used;
  // Shifts back the entries after the gap that would no longer be found past it.
  for (std::size_t i = (gap + 1) % tableSlots; table[i].state != slot_empty; i = (i + 1) % tableSlots) {
    const std::size_t want = home(table[i].block);
    const bool reachable = gap <= i ? (want > gap && want <= i) : (want > gap || want <= i);
    if (reachable)
      continue;
    table[gap] = table[i];
    table[i].state = slot_empty;
    gap = i;
  }
}

void *__cdecl watchedMalloc(std::size_t n) {
  void *block = std::malloc(n);
  enter(address(block), slot_live, n);
  return block;
}

void *__cdecl watchedCalloc(std::size_t count, std::size_t size) {
  void *block = std::calloc(count, size);
  enter(address(block), slot_live, count * size);
  return block;
}

// Frees a block the library allocated; a block the host owns, or one the library freed already, is
// a stray free, counted and not carried out. Blocks allocated before the library was watched (while
// it was loaded) go to the C runtime.
// Why a pointer the table does not know is no block at all, or null: inside storage the host lent
// (guarded pages), or in a loaded module's image (static storage).
const char *notABlock(std::uintptr_t p) {
  for (std::size_t i = 0; i < tableSlots && used != 0; ++i)
    if (table[i].state == slot_host && p > table[i].block && p - table[i].block < table[i].size)
      return "inside a text or record the host owns";
  HMODULE module = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(p), &module) != 0)
    return "static storage of a loaded library or program, never a heap block";
  return nullptr;
}

void __cdecl watchedFree(void *block) {
  if (block == nullptr)
    return;
  const std::uintptr_t p = address(block);
  const slot *s = find(p);
  bool freedAlready = false;
  for (std::uintptr_t r : recent)
    freedAlready = freedAlready || r == p;
  const char *notBlock = s == nullptr && !freedAlready && table != nullptr ? notABlock(p) : nullptr;
  if ((s != nullptr && s->state == slot_host) || (s == nullptr && freedAlready) || notBlock != nullptr) {
    ++strays;
    lastStray.block = block;
    lastStray.what = s != nullptr          ? "a block the host owns"
                     : notBlock != nullptr ? notBlock
                                           : "not a live block: freed already, or never allocated";
    return;
  }
  leave(p);
  recent[recentNext++ % recentCount] = p;
  std::free(block);
}

void *__cdecl watchedRealloc(void *block, std::size_t n) {
  if (block == nullptr)
    return watchedMalloc(n);
  const std::uintptr_t p = address(block);
  const slot *s = find(p);
  if (s != nullptr && s->state == slot_host) {
    watchedFree(block); // counted as a stray free
    return nullptr;
  }
  void *moved = std::realloc(block, n);
  if (moved != nullptr || n == 0) {
    leave(p);
    enter(address(moved), slot_live, n);
  }
  return moved;
}

} // namespace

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
  f.componentBlocks = componentBlocks;
  f.componentBytes = componentBytes;
  return f;
}

std::uint64_t blockStamp(const void *block, std::size_t &size) {
  const slot *s = find(reinterpret_cast<std::uintptr_t>(block));
  if (s == nullptr || s->state != slot_live)
    return 0;
  size = s->size;
  return s->stamp;
}

// Blocks the library allocated before it was watched, or through a C++ runtime of its own, are not
// in the table.
bool knowsEveryBlock() { return false; }

void componentRuns(bool component) { componentRunning = component; }

void adoptHostBlock(void *block, std::size_t size) {
  if (makeTable())
    enter(address(block), slot_host, size);
}

void dropHostBlock(void *block) { leave(address(block)); }

bool blockSize(const void *block, std::size_t &size) {
  if (block == nullptr)
    return false;
  size = _msize(const_cast<void *>(block));
  return size != static_cast<std::size_t>(-1);
}

std::size_t strayFrees() { return strays; }

stray_free lastStrayFree() { return lastStray; }

void watchLibrary(const std::string &file) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(file, ec);
  HMODULE module = GetModuleHandleW(full.wstring().c_str());
  if (module == nullptr || !makeTable())
    return;
  for (const char *dll : {"msvcrt.dll", "ucrtbase.dll", "api-ms-win-crt-heap-l1-1-0.dll"}) {
    replaceImport(module, dll, "malloc", reinterpret_cast<void *>(&watchedMalloc));
    replaceImport(module, dll, "calloc", reinterpret_cast<void *>(&watchedCalloc));
    replaceImport(module, dll, "realloc", reinterpret_cast<void *>(&watchedRealloc));
    replaceImport(module, dll, "free", reinterpret_cast<void *>(&watchedFree));
  }
}

void *hostBlock(std::size_t size) {
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr)
    std::abort();
  if (makeTable())
    enter(address(block), slot_host, size);
  return block;
}

void freeHostBlock(void *block) {
  if (block == nullptr)
    return;
  leave(address(block));
  std::free(block);
}

void keepFreeMemory() {} // the C runtime's heap has no such setting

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
