// The guarded pages' bookkeeping, the same on every platform: each block's mapping length sits before
// it; retired mappings stay reserved, without access, in a ring of the last few hundred. A mapping
// leaving the ring is kept as a spare for a block of its length (opened again instead of a new
// mapping: mapping and unmapping took a third of a check's time), up to a few dozen.
#include <cstdint>
#include <cstring>

#include "check/platform/guarded_pages.h"
#include "check/platform/guarded_pages_platform.h"

namespace vorn_host {
namespace check {

namespace {

struct region {
  std::uintptr_t start = 0;
  std::size_t length = 0;
  const char *rule = nullptr;
};
const std::size_t kept = 256;
region retired[kept]; // a ring of the blocks retired last
std::size_t nextRetired = 0;
const std::size_t spareKept = 64;
region spare[spareKept]; // mappings out of the ring, without access, to be opened again
std::size_t spares = 0;

void *reuseSpare(std::size_t length) {
  for (std::size_t k = 0; k < spares; ++k)
    if (spare[k].length == length) {
      void *start = reinterpret_cast<void *>(spare[k].start);
      spare[k] = spare[--spares];
      pages::allow(start, length);
      return start;
    }
  return nullptr;
}

void keepSpare(const region &r) {
  if (spares < spareKept)
    spare[spares++] = {r.start, r.length, nullptr};
  else
    pages::unmap(reinterpret_cast<void *>(r.start), r.length);
}

} // namespace

void *guardedBlock(std::size_t bytes) {
  const std::size_t page = pages::size();
  const std::size_t length = (bytes + sizeof(std::size_t) + page - 1) / page * page;
  void *p = reuseSpare(length);
  if (p == nullptr)
    p = pages::map(length);
  if (p == nullptr)
    return nullptr;
  std::memcpy(p, &length, sizeof length); // the mapping's length, before the block
  return static_cast<char *>(p) + sizeof length;
}

void retireGuarded(void *block, const char *rule) {
  char *start = static_cast<char *>(block) - sizeof(std::size_t);
  std::size_t length = 0;
  std::memcpy(&length, start, sizeof length);
  region &slot = retired[nextRetired++ % kept];
  pages::forbid(start, length);
  if (slot.length != 0)
    keepSpare(slot);
  slot.start = reinterpret_cast<std::uintptr_t>(start);
  slot.length = length;
  slot.rule = rule;
}

const char *retiredRule(const void *address) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(address);
  for (const region &r : retired)
    if (r.length != 0 && a >= r.start && a - r.start < r.length)
      return r.rule;
  return nullptr;
}

} // namespace check
} // namespace vorn_host
