// Windows: the names of the export directory of the library, loaded without running its code.
#include <windows.h>

#include "check/platform/library_exports.h"

namespace vorn_host {
namespace check {

bool exportedNames(const std::string &file, std::vector<std::string> &names, std::string &error) {
  names.clear();
  // Mapped as an image with no DllMain run and no imports loaded, so the RVAs below can be added
  // straight to the base.
  HMODULE module = LoadLibraryExA(file.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (module == nullptr) {
    error = file + ": cannot be loaded (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const unsigned char *base = reinterpret_cast<const unsigned char *>(module);
  const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A library that exports nothing can have an empty directory entry; that is a success with no
  // names.
  if (dir.VirtualAddress != 0 && dir.Size != 0) {
    const IMAGE_EXPORT_DIRECTORY *exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + dir.VirtualAddress);
    const DWORD *nameRvas = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    // Walks the name table, so an export by ordinal alone is left out; each name is copied into a
    // string, since FreeLibrary may unmap the text.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
      names.push_back(reinterpret_cast<const char *>(base + nameRvas[i]));
  }
  FreeLibrary(module);
  return true;
}

} // namespace check
} // namespace vorn_host
