// `vorn-host check`: a conformance checker for any script component library.
#ifndef VORN_HOST_CHECK_MAIN_H
#define VORN_HOST_CHECK_MAIN_H

namespace vorn_host {

// Runs the checks and prints one line per check and a summary (or JSON with --json).
// Called with the sub-command's own arguments: argv[0] is "check", then
//   LIBRARY [--path DIR] [--seed N] [--events N] [--cycles N] [--reloads N] [--only NAME] [--json]
// Returns 0 when every check passed, 1 when one failed or crashed, 2 for bad arguments.
int check_main(int argc, char **argv);

} // namespace vorn_host

#endif
