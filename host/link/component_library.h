// A component library loaded through the platform's dynamic-library mechanism, and its export.
#ifndef VORN_HOST_COMPONENT_LIBRARY_H
#define VORN_HOST_COMPONENT_LIBRARY_H

#include <string>

#include "vorn_client_callback.h"

namespace vorn_host {

// The export every component library has, by this name with C linkage.
using load_function = vorn_client_callback *(*)(vorn_client_callback *host, const char *path);
extern const char export_name[]; // "load_vorn_client_script"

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

  // Creates a component (null when the library could not). The caller owns it and deletes it through
  // the interface (vorn_client_delete) before closing the library.
  vorn_client_callback *create(vorn_client_callback *host, const char *path) const {
    return load_ ? load_(host, path) : nullptr;
  }

private:
  void *handle_ = nullptr;       // dlopen handle or HMODULE; owned
  load_function load_ = nullptr; // valid while handle_ is open
  std::string error_;
};

} // namespace vorn_host

#endif
