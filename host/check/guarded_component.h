// The component as the checker holds it: every call into it passes through here, so that an
// exception leaving it is described at the boundary, while its library is still loaded. (On 64-bit
// Windows such an exception reaches the checker's frames through the system's unwind tables, and
// unwinding them would unload the library before a catch further out could read the exception's
// type and text.)
#ifndef VORN_HOST_CHECK_GUARDED_COMPONENT_H
#define VORN_HOST_CHECK_GUARDED_COMPONENT_H

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "link/component_library.h"

namespace vorn_host {
namespace check {

// What the component threw, in words: "std::runtime_error: its text".
class component_threw : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The type's readable name (demangled where the compiler allows).
std::string exceptionTypeName(const std::type_info &type);

// Creates a component of `library` wrapped so that an exception from its creation or from a
// callback is thrown on as component_threw. Ending the handle deletes the component.
component_handle createGuarded(const component_library &library, vorn_client_callback *host,
                               const char *path);

} // namespace check
} // namespace vorn_host

#endif
