// `vorn-host run`: loads a component library and drives it through a session file, or through a
// prompt when standard input is a terminal and no session file is given.
#ifndef VORN_HOST_RUN_COMMAND_H
#define VORN_HOST_RUN_COMMAND_H

#include <iosfwd>

namespace vorn_host {

// Exit codes of every vorn-host command.
enum exit_code { exit_passed = 0, exit_failed = 1, exit_bad_input = 2 };

// `argv[0]` is "run". Returns an exit_code.
int run_main(int argc, char **argv);

// The steps a session or the prompt accepts, for --help and the prompt's "help".
void writeStepHelp(std::ostream &out);

} // namespace vorn_host

#endif
