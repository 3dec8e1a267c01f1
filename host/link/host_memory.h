// What the host knows of the process's heap, and how it lends a component the texts it hands in: the
// rule engine's view of memory. The reference host knows nothing of the heap (plain_memory); the
// checker's heap probe knows every block's size and notices every stray free; its guarded pages make a
// lent text unreadable once the host takes it back.
#ifndef VORN_HOST_LINK_HOST_MEMORY_H
#define VORN_HOST_LINK_HOST_MEMORY_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/protocol_rules.h"

namespace vorn_host {

class host_memory {
public:
  virtual ~host_memory() = default;

  // A number that names the live heap block at `block` (and its size asked for in `size`), or 0 when it
  // is not a live block this memory knows. A block freed and allocated again gets another number.
  virtual std::uint64_t blockStamp(const void *block, std::size_t &size) const;
  // True when blockStamp knows every block the component allocates: a reply it does not know is then
  // no heap block at all.
  virtual bool knowsEveryBlock() const { return false; }
  // Frees of anything that was not a live block, counted since the start (never carried out), and the
  // last one in words ("the block at 0x... (a block the host owns)"). 0 where not noticed.
  virtual std::size_t strayFrees() const { return 0; }
  virtual std::string lastStrayFree() const { return std::string(); }
  // Who is running on this thread from now on: the component's code (true) or the host's. Blocks
  // allocated meanwhile are counted as that side's.
  virtual void componentRuns(bool) {}

  // The component's library was just loaded from `file` (a host that loads it says so): where frees
  // are noticed by watching the library's own calls, they are watched from now on.
  virtual void libraryLoaded(const std::string &) {}

  // Storage of `bytes` bytes for a text or record the host lends the component during a call (or
  // until handed back): owned by the host, so a component's free of it is a stray free. Never null.
  virtual void *lend(std::size_t bytes);
  // Takes storage back from lend(). The component must not read it after: where this memory can, the
  // storage becomes unreadable and a read faults as a breach of `rule`; elsewhere it is poisoned.
  virtual void takeBack(void *storage, std::size_t bytes, protocol_rule rule);
};

// The reference host's memory: the heap unknown, texts lent from the heap and poisoned when taken back.
host_memory &plainMemory();
// The memory every host link starts with: plainMemory() unless a program whose heap is watched (the
// checker's probe replaces its allocator) says otherwise, once, before any link is made.
host_memory &processMemory();
void setProcessMemory(host_memory &memory);

} // namespace vorn_host

#endif
