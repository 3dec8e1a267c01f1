// ELF: where a block was allocated, by the first return address that lies in the component's library,
// named from the library's symbols and, with debug information, its file and line (elf_symbols.h),
// in this process: no program is started, so any file name works.
#include <cstdint>
#include <cstdio>
#include <string>

#include <dlfcn.h>

#include "check/platform/elf_symbols.h"
#include "check/platform/heap_probe.h"

namespace vorn_host {
namespace check {

namespace {

bool endsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The file the frame's code is in, when it is the component's library (named as given, or by its
// file name alone).
bool inLibrary(void *frame, const std::string &library, Dl_info &info) {
  if (dladdr(frame, &info) == 0 || info.dli_fname == nullptr)
    return false;
  const std::string file = info.dli_fname;
  const std::size_t slash = library.find_last_of('/');
  return endsWith(file, library) ||
         endsWith(file, slash == std::string::npos ? library : library.substr(slash + 1));
}

std::string hex(std::uintptr_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(n));
  return text;
}

} // namespace

std::string whereAllocated(const allocation_site &site, const std::string &library) {
  for (unsigned k = 0; k < site.frameCount; ++k) {
    Dl_info info;
    if (!inLibrary(site.frames[k], library, info))
      continue;
    // The call's own address: one byte before the return address.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(site.frames[k]) - 1;
    std::string function = info.dli_sname ? demangledName(info.dli_sname) : std::string(), place;
    codeAt(info.dli_fname, reinterpret_cast<std::uintptr_t>(info.dli_fbase), address, function, place);
    if (function.empty())
      function =
          "an unnamed function at offset " + hex(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    return function + (place.empty() ? std::string() : " (" + place + ")");
  }
  return std::string();
}

} // namespace check
} // namespace vorn_host
