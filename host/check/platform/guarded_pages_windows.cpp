// Windows: VirtualAlloc'd copies, retired with VirtualProtect(PAGE_NOACCESS); the crash filter of a
// process started apart asks retiredAddress whether an access violation was such a read.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "check/platform/guarded_pages.h"

namespace vorn_host {
namespace check {

const char readAfterHandBack[] = "answer-not-read-after";

namespace {
struct region {
  std::uintptr_t start = 0;
  std::size_t length = 0;
};
const std::size_t kept = 256;
region retired[kept];
std::size_t nextRetired = 0;
} // namespace

void *guardedCopy(const char *text) {
  const std::size_t bytes = std::strlen(text) + 1,
                    length = (bytes + sizeof(std::size_t) + 4095) / 4096 * 4096;
  void *p = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr)
    return nullptr;
  std::memcpy(p, &length, sizeof length);
  char *copy = static_cast<char *>(p) + sizeof length;
  std::memcpy(copy, text, bytes);
  return copy;
}

void retireGuarded(void *copy) {
  char *start = static_cast<char *>(copy) - sizeof(std::size_t);
  std::size_t length = 0;
  std::memcpy(&length, start, sizeof length);
  region &slot = retired[nextRetired++ % kept];
  if (slot.length != 0)
    VirtualFree(reinterpret_cast<void *>(slot.start), 0, MEM_RELEASE);
  DWORD old = 0;
  VirtualProtect(start, length, PAGE_NOACCESS, &old);
  slot.start = reinterpret_cast<std::uintptr_t>(start);
  slot.length = length;
}

bool retiredAddress(const void *address) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(address);
  for (const region &r : retired)
    if (r.length != 0 && a >= r.start && a - r.start < r.length)
      return true;
  return false;
}

} // namespace check
} // namespace vorn_host
