// The directory a component is created with when none is given: the one definition `run`, `check`
// and `serve` use, so that a session saved by one replays under the others.
#ifndef VORN_HOST_DEFAULT_PATH_H
#define VORN_HOST_DEFAULT_PATH_H

#include <string>

namespace vorn_host {

// The folder of the library file `library`; "." for a library named without one, so that
// ${path}/p1.vorn_ui stays a path.
std::string defaultComponentPath(const std::string &library);

} // namespace vorn_host

#endif
