/*
 * Forwards block queries to the heap probe, and lends storage from guarded pages or the host heap.
 * A guarded instance records each block that fell back to the heap, and takeBack uses that record
 * to choose how to end it. A block must therefore return to the instance that lent it.
 */
#include "check/probe_memory.h"

#include <cstdio>
#include <cstring>

#include "check/platform/guarded_pages.h"
#include "check/platform/heap_probe.h"
#include "link/ownership_ledger.h"

namespace vorn_host {
namespace check {

std::uint64_t probe_memory::blockStamp(const void *block, std::size_t &size) const {
  return check::blockStamp(block, size);
}

// The check:: prefix reaches the free function; without it the member would call itself.
bool probe_memory::knowsEveryBlock() const { return check::knowsEveryBlock(); }

std::size_t probe_memory::strayFrees() const { return check::strayFrees(); }

std::string probe_memory::lastStrayFree() const {
  const stray_free f = check::lastStrayFree();
  char address[32];
  std::snprintf(address, sizeof address, "%p", f.block);
  return std::string("the block at ") + address + " (" + f.what + ")";
}

void probe_memory::componentRuns(bool component) { check::componentRuns(component); }

void probe_memory::libraryLoaded(const std::string &file) { watchLibrary(file); }

void *probe_memory::lend(std::size_t bytes) {
  if (guarded_)
    if (void *pages = guardedBlock(bytes)) {
      adoptHostBlock(pages, bytes);
      return pages;
    }
  void *block = hostBlock(bytes);
  if (guarded_)
    unguarded_.insert(block);
  return block;
}

void probe_memory::takeBack(void *storage, std::size_t bytes, protocol_rule rule) {
  // erase returns 1 for a heap fallback, which goes on to be poisoned and freed; 0 means guarded
  // pages, retired under the rule's name.
  if (guarded_ && unguarded_.erase(storage) == 0) {
    dropHostBlock(storage);
    retireGuarded(storage, ruleName(rule));
    return;
  }
  std::memset(storage, ownership_ledger::poison, bytes);
  freeHostBlock(storage);
}

host_memory &probeMemory() {
  static probe_memory memory(false);
  return memory;
}

host_memory &guardedMemory() {
  static probe_memory memory(true);
  return memory;
}

} // namespace check
} // namespace vorn_host
