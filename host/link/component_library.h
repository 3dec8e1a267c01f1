// A component library loaded through the platform's dynamic-library mechanism, and its export.
#ifndef VORN_HOST_COMPONENT_LIBRARY_H
#define VORN_HOST_COMPONENT_LIBRARY_H

#include <string>

#include "link/component_handle.h"
#include "vorn_client_export.h"

namespace vorn_host {

class component_library {
public:
  component_library() = default;
  component_library(const component_library &) = delete;
  component_library &operator=(const component_library &) = delete;
  ~component_library(); // unloads; every component created from it must be deleted first

  // Loads `file` and resolves the export. On failure returns false and `error()` says why in one line.
  bool open(const std::string &file);
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  const std::string &error() const { return error_; }

  // Creates a component (empty when the library could not). The handle must end before the library
  // is closed.
  component_handle create(vorn_client_callback *host, const char *path) const {
    return component_handle(load_ ? load_(host, path) : nullptr);
  }

private:
  void *handle_ = nullptr; // dlopen handle or HMODULE; owned, closed by close() (an OS handle, not memory)
  vorn_client_load_function *load_ = nullptr; // the export; valid while handle_ is open
  std::string error_;
};

} // namespace vorn_host

#endif
