// ELF: where a block was allocated, by the first return address that lies in the component's library,
// named from the library's symbols and, with debug information, its file and line. The lookup is
// libdw's (elfutils), in this process: no program is started, so any file name works. Without
// libdw (a build where it is not found), the dynamic symbol alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <cxxabi.h>
#include <dlfcn.h>

#if defined(VORN_HAVE_LIBDW)
#include <elfutils/libdwfl.h>
#endif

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

std::string demangled(const char *name) {
  int status = 0;
  char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (readable == nullptr)
    return name;
  std::string out = readable;
  std::free(readable);
  return out;
}

std::string hex(std::uintptr_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(n));
  return text;
}

#if defined(VORN_HAVE_LIBDW)
// The function and "file:line" at `address` in the library `file` loaded at `base`. The module is
// reported from the file itself (this process may have a PID of its own namespace, which /proc does
// not show).
bool lookUp(const char *file, std::uintptr_t base, std::uintptr_t address, std::string &function,
            std::string &place) {
  static const Dwfl_Callbacks callbacks = {nullptr, dwfl_standard_find_debuginfo, nullptr, nullptr};
  Dwfl *dwfl = dwfl_begin(&callbacks);
  if (dwfl == nullptr)
    return false;
  bool found = false;
  Dwfl_Module *module = dwfl_report_elf(dwfl, file, file, -1, base, false);
  if (module != nullptr && dwfl_report_end(dwfl, nullptr, nullptr) == 0) {
    if (const char *name = dwfl_module_addrname(module, address)) {
      function = demangled(name);
      found = true;
    }
    if (Dwfl_Line *line = dwfl_module_getsrc(module, address)) {
      int number = 0;
      if (const char *source = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
        place = std::string(source) + ":" + std::to_string(number);
        found = true;
      }
    }
  }
  dwfl_end(dwfl);
  return found;
}
#endif

} // namespace

std::string whereAllocated(const allocation_site &site, const std::string &library) {
  for (unsigned k = 0; k < site.frameCount; ++k) {
    Dl_info info;
    if (!inLibrary(site.frames[k], library, info))
      continue;
    // The call's own address: one byte before the return address.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(site.frames[k]) - 1;
    std::string function = info.dli_sname ? demangled(info.dli_sname) : std::string(), place;
#if defined(VORN_HAVE_LIBDW)
    lookUp(info.dli_fname, reinterpret_cast<std::uintptr_t>(info.dli_fbase), address, function, place);
#endif
    if (function.empty())
      function =
          "an unnamed function at offset " + hex(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    return function + (place.empty() ? std::string() : " (" + place + ")");
  }
  return std::string();
}

} // namespace check
} // namespace vorn_host
