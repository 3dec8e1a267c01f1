/*
 * Default heap behaviour for lending: storage comes from new char[], is overwritten before
 * delete[], and a single process-wide pointer selects the memory in use.
 */
#include "link/host_memory.h"

#include <cstring>

#include "link/ownership_ledger.h"

namespace vorn_host {

std::uint64_t host_memory::blockStamp(const void *, std::size_t &) const { return 0; }

void *host_memory::lend(std::size_t bytes) { return new char[bytes == 0 ? 1 : bytes]; }

void host_memory::takeBack(void *storage, std::size_t bytes, protocol_rule) {
  std::memset(storage, ownership_ledger::poison, bytes);
  delete[] static_cast<char *>(storage);
}

host_memory &plainMemory() {
  static host_memory plain;
  return plain;
}

namespace {
host_memory *chosen = nullptr;
}

host_memory &processMemory() { return chosen != nullptr ? *chosen : plainMemory(); }

// Keeps only the address, so `memory` must outlive every later use.
void setProcessMemory(host_memory &memory) { chosen = &memory; }

} // namespace vorn_host
