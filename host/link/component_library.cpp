/*
 * Loads a component library and finds its export, through LoadLibraryA on Windows and dlopen
 * elsewhere, with the same behaviour towards the caller. open() first closes what was open and
 * sets handle_ and load_ together, only after the export is found. Both are therefore set or both
 * null, which lets create() test load_ alone.
 */
#include "link/component_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vorn_host {

component_library::~component_library() { close(); }

#ifdef _WIN32
bool component_library::open(const std::string &file) {
  close();
  HMODULE module = LoadLibraryA(file.c_str());
  if (module == nullptr) {
    // Read at once, before another system call can replace the code.
    const DWORD code = GetLastError();
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                             text, sizeof text, nullptr);
    // System messages usually end in a full stop and a line break; these go so that the reason
    // stays on one line.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.'))
      text[--n] = '\0';
    error_ = file + ": cannot load the library: " + (n > 0 ? std::string(text) + " " : std::string()) +
             "(Windows error " + std::to_string(code) + ")";
    return false;
  }
  FARPROC symbol = GetProcAddress(module, vorn_client_export_name);
  if (symbol == nullptr) {
    // Unloaded here because handle_ is not set yet, so close() would not do it.
    FreeLibrary(module);
    error_ = file + ": the library has no export " + vorn_client_export_name;
    return false;
  }
  handle_ = module;
  load_ = reinterpret_cast<vorn_client_load_function *>(reinterpret_cast<void (*)()>(symbol));
  return true;
}

void component_library::close() {
  if (handle_ != nullptr)
    FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
  load_ = nullptr;
}
#else
bool component_library::open(const std::string &file) {
  close();
  // A name without a slash would be searched for on the library path; a component is named by its file.
  const std::string name = file.find('/') == std::string::npos ? "./" + file : file;
  // RTLD_NOW makes an unresolved function fail here instead of at its first call during a run;
  // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
  void *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror names the file as it was opened ("./x.so: ..."): name it as it was given instead.
    const char *why = dlerror();
    std::string reason = why ? why : "cannot load the library";
    // The 2 counts the ": " after the name.
    if (reason.compare(0, name.size() + 2, name + ": ") == 0)
      reason.erase(0, name.size() + 2);
    error_ = file + ": " + reason;
    return false;
  }
  void *symbol = dlsym(handle, vorn_client_export_name);
  if (symbol == nullptr) {
    dlclose(handle);
    error_ = file + ": the library has no export " + vorn_client_export_name;
    return false;
  }
  handle_ = handle;
  load_ = reinterpret_cast<vorn_client_load_function *>(symbol);
  return true;
}

// Clearing both pointers makes a repeated call do nothing, as when the destructor follows an
// explicit close().
void component_library::close() {
  if (handle_ != nullptr)
    dlclose(handle_);
  handle_ = nullptr;
  load_ = nullptr;
}
#endif

} // namespace vorn_host
