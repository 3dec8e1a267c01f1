#include "check/unreadable_page.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace vorn_host {
namespace check {

void *unreadableAddress() {
  // Reserved once and never released: every check of the process may deliver it.
  static void *page = [] {
#ifdef _WIN32
    void *p = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
#else
    void *p = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
      p = nullptr;
#endif
    // Without a page of its own, an address in the first page, which no process maps.
    return p ? p : reinterpret_cast<void *>(static_cast<unsigned long>(64));
  }();
  return page;
}

} // namespace check
} // namespace vorn_host
