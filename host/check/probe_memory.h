// The rule engine's memory where the heap probe is linked (vorn-host): the probe's block sizes and
// stray frees, and texts lent as host blocks (a component's free of one is a stray free, never carried
// out). The guarded kind, the checker's, lends each text in pages of its own that become unreadable
// when taken back, so that a pointer kept and read later faults and is reported as that rule.
#ifndef VORN_HOST_CHECK_PROBE_MEMORY_H
#define VORN_HOST_CHECK_PROBE_MEMORY_H

#include <set>

#include "link/host_memory.h"

namespace vorn_host {
namespace check {

class probe_memory : public host_memory {
public:
  explicit probe_memory(bool guarded) : guarded_(guarded) {}
  std::uint64_t blockStamp(const void *block, std::size_t &size) const override;
  bool knowsEveryBlock() const override;
  std::size_t strayFrees() const override;
  std::string lastStrayFree() const override;
  void componentRuns(bool component) override;
  void libraryLoaded(const std::string &file) override;
  void *lend(std::size_t bytes) override;
  void takeBack(void *storage, std::size_t bytes, protocol_rule rule) override;

private:
  bool guarded_;
  std::set<void *> unguarded_; // lent as host blocks where no pages could be mapped
};

// One of each for the process: host blocks (run, serve), guarded pages (check).
host_memory &probeMemory();
host_memory &guardedMemory();

} // namespace check
} // namespace vorn_host

#endif
