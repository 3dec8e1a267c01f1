// The guarded pages' bookkeeping, the same on every platform: each block's mapping length sits before
// it; retired blocks stay without access until at least `kept` later retirements.
// Blocks of one page (nearly every text lent) come from an arena of pages handed out in turn: a
// retired page is opened again only once the cursor comes round to it, many pages at once, so a lend
// and its retirement cost about one call to the system instead of two (they took a fifth of a check).
// Larger blocks have mappings of their own, kept in a ring of the last few hundred retired; one
// leaving the ring is kept as a spare for a block of its length (opened again instead of a new
// mapping), up to a few dozen.
#include <cstdint>
#include <cstring>

#include "check/platform/guarded_pages.h"
#include "check/platform/guarded_pages_platform.h"

namespace vorn_host {
namespace check {

namespace {

const std::size_t kept = 256;  // retirements a retired block outlives without access, at least
std::uint64_t retirements = 0; // every retirement so far, arena and ring alike

// The arena of one-page blocks.
const std::size_t arenaPages = 4 * kept;
const std::size_t openedAtOnce = 64; // pages opened again by one call
enum page_state : unsigned char { page_open, page_lent, page_retired };
struct arena_page {
  page_state state = page_open;
  std::uint64_t retiredAt = 0; // the retirement that closed it
  const char *rule = nullptr;
};
std::uintptr_t arenaStart = 0; // 0 until mapped; ~0 when it could not be
arena_page arena[arenaPages];
std::size_t cursor = 0; // the next page to hand out

bool oldEnough(const arena_page &p) { return p.state == page_retired && p.retiredAt + kept <= retirements; }

// Opens the retired pages from the cursor on that are old enough, up to openedAtOnce, in one call.
void openFromCursor(std::size_t page) {
  std::size_t n = 0;
  while (n < openedAtOnce && cursor + n < arenaPages && oldEnough(arena[cursor + n]))
    ++n;
  if (n == 0)
    return;
  pages::allow(reinterpret_cast<void *>(arenaStart + cursor * page), n * page);
  for (std::size_t k = 0; k < n; ++k)
    arena[cursor + k] = arena_page{};
}

void *lendArenaPage() {
  const std::size_t page = pages::size();
  if (arenaStart == 0) {
    void *p = pages::map(arenaPages * page);
    arenaStart = p != nullptr ? reinterpret_cast<std::uintptr_t>(p) : ~std::uintptr_t(0);
  }
  if (arenaStart == ~std::uintptr_t(0))
    return nullptr;
  // Pages still lent, or retired too recently, are passed over; after a whole round, none is free.
  for (std::size_t tried = 0; tried < arenaPages; ++tried, cursor = (cursor + 1) % arenaPages) {
    if (arena[cursor].state != page_open)
      openFromCursor(page);
    if (arena[cursor].state == page_open) {
      arena[cursor].state = page_lent;
      void *p = reinterpret_cast<void *>(arenaStart + cursor * page);
      cursor = (cursor + 1) % arenaPages;
      return p;
    }
  }
  return nullptr;
}

arena_page *arenaPageOf(std::uintptr_t address) {
  if (arenaStart == 0 || arenaStart == ~std::uintptr_t(0) || address < arenaStart ||
      address - arenaStart >= arenaPages * pages::size())
    return nullptr;
  return &arena[(address - arenaStart) / pages::size()];
}

// The ring of larger blocks.
struct region {
  std::uintptr_t start = 0;
  std::size_t length = 0;
  const char *rule = nullptr;
};
region retired[kept]; // a ring of the larger blocks retired last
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
  void *p = length == page ? lendArenaPage() : nullptr;
  if (p == nullptr)
    p = reuseSpare(length);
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
  pages::forbid(start, length);
  ++retirements;
  if (arena_page *p = arenaPageOf(reinterpret_cast<std::uintptr_t>(start))) {
    *p = arena_page{page_retired, retirements, rule};
    return;
  }
  region &slot = retired[nextRetired++ % kept];
  if (slot.length != 0)
    keepSpare(slot);
  slot.start = reinterpret_cast<std::uintptr_t>(start);
  slot.length = length;
  slot.rule = rule;
}

const char *retiredRule(const void *address) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(address);
  if (const arena_page *p = arenaPageOf(a))
    return p->state == page_retired ? p->rule : nullptr;
  for (const region &r : retired)
    if (r.length != 0 && a >= r.start && a - r.start < r.length)
      return r.rule;
  return nullptr;
}

} // namespace check
} // namespace vorn_host
