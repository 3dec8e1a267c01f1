/*
 * Derives a component's default directory from its library's path: lib/x.so gives lib.
 */
#include "link/default_path.h"

#include <filesystem>

namespace vorn_host {

std::string defaultComponentPath(const std::string &library) {
  const std::string folder = std::filesystem::path(library).parent_path().string();
  return folder.empty() ? "." : folder;
}

} // namespace vorn_host
