// The names a component library exports: defined, global functions and data, as a host's loader
// could find them by name.
#ifndef VORN_HOST_CHECK_LIBRARY_EXPORTS_H
#define VORN_HOST_CHECK_LIBRARY_EXPORTS_H

#include <string>
#include <vector>

namespace vorn_host {
namespace check {

// On failure returns false with the reason, naming the file, in `error`.
bool exportedNames(const std::string &file, std::vector<std::string> &names, std::string &error);

} // namespace check
} // namespace vorn_host

#endif
