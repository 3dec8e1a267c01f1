// `vorn-host serve`: the panels a component shows, drawn in a web browser, live and usable.
#ifndef VORN_HOST_SERVE_COMMAND_H
#define VORN_HOST_SERVE_COMMAND_H

#include "cli/exit_codes.h"

namespace vorn_host {

// `argv[0]` is "serve", then LIBRARY [--path DIR] [--port N] [--session FILE] [--hang-after SECONDS].
// Serves until SIGINT or SIGTERM. Returns an exit_code: passed after a normal end, failed when the
// component crashed or hung, bad input for bad arguments, a bad session file or a library that
// cannot be loaded.
int serve_main(int argc, char **argv);

} // namespace vorn_host

#endif
