// The host's handle on a component: it owns the component, and ending the handle deletes the
// component through the interface, which is the deletion message (the component's destructor sends
// its last command, "AS"). The library the component came from must stay loaded until then.
#ifndef VORN_HOST_COMPONENT_HANDLE_H
#define VORN_HOST_COMPONENT_HANDLE_H

#include <memory>

#include "vorn_client_callback.h"

namespace vorn_host {

struct component_deleter {
  void operator()(vorn_client_callback *component) const { vorn_client_delete(component); }
};

using component_handle = std::unique_ptr<vorn_client_callback, component_deleter>;

} // namespace vorn_host

#endif
