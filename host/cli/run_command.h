// `vorn-host run`: loads a component library and drives it through a session file, or through a
// prompt when standard input is a terminal and no session file is given.
#ifndef VORN_HOST_RUN_COMMAND_H
#define VORN_HOST_RUN_COMMAND_H

#include <iosfwd>

#include "cli/exit_codes.h"

namespace vorn_host {

// `argv[0]` is "run". Returns an exit_code.
int run_main(int argc, char **argv);

} // namespace vorn_host

#endif
