// Windows: VirtualAlloc'd pages, retired with VirtualProtect(PAGE_NOACCESS); the crash filter of a
// process started apart asks retiredRule whether an access violation was such a read.
#include <windows.h>

#include "check/platform/guarded_pages_platform.h"

namespace vorn_host {
namespace check {
namespace pages {

void *map(std::size_t length) {
  return VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void forbid(void *start, std::size_t length) {
  DWORD old = 0;
  VirtualProtect(start, length, PAGE_NOACCESS, &old);
}

void allow(void *start, std::size_t length) {
  DWORD old = 0;
  VirtualProtect(start, length, PAGE_READWRITE, &old);
}

void unmap(void *start, std::size_t) { VirtualFree(start, 0, MEM_RELEASE); }

std::size_t size() { return 4096; }

} // namespace pages
} // namespace check
} // namespace vorn_host
