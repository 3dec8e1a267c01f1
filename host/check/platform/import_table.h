// Replaces a function a loaded module imports, in the module's import address table (Windows): how
// the checker's heap probe, and tests, put their own allocator in front of a DLL's C runtime.
#ifndef VORN_HOST_CHECK_PLATFORM_IMPORT_TABLE_H
#define VORN_HOST_CHECK_PLATFORM_IMPORT_TABLE_H

#include <windows.h>

namespace vorn_host {
namespace check {

// Points every slot through which `module` calls `name` from `dll` at `replacement`. Returns the
// function the first slot held, or null when `module` does not import `name` from `dll`.
inline void *replaceImport(HMODULE module, const char *dll, const char *name, void *replacement) {
  unsigned char *const base = reinterpret_cast<unsigned char *>(module);
  const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  void *previous = nullptr;
  if (imports.Size == 0)
    return previous;
  for (const IMAGE_IMPORT_DESCRIPTOR *d =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
       d->Name != 0; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char *>(base + d->Name), dll) != 0)
      continue;
    const IMAGE_THUNK_DATA *names = reinterpret_cast<const IMAGE_THUNK_DATA *>(
        base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    IMAGE_THUNK_DATA *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      const IMAGE_IMPORT_BY_NAME *byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char *>(byName->Name), name) != 0)
        continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      if (previous == nullptr)
        previous = reinterpret_cast<void *>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
    }
  }
  return previous;
}

} // namespace check
} // namespace vorn_host

#endif
