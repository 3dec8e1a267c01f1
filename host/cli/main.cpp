// vorn-host: the reference panel host's command line. The first argument picks the command.
#include <cstring>
#include <iostream>
#include <string>

#include "check/probe_memory.h"
#include "cli/check_command.h"
#include "cli/exit_codes.h"
#include "cli/new_command.h"
#include "cli/run_command.h"
#ifdef VORN_HOST_SERVE
#include "cli/serve_command.h"
#endif
#include "cli/usage_error.h"
#include "host_version.h"
#include "session/session.h"

namespace {
// Writes the whole help text to the stream the caller picks. The adjacent literals join into one
// string, so the serve lines can be compiled in or out in the middle of it; a new command needs
// its lines here as well as its entry in `commands`.
void writeUsage(std::ostream &out) {
  out << "vorn-host: the reference panel host. Loads a script component library and drives it.\n"
         "\n"
         "Usage:\n"
         "  vorn-host run LIBRARY [--path DIR] [--trace FILE] [--timeout S] [--legend] [SESSION]\n"
         "      Load LIBRARY, create its component with DIR (default: the library's directory),\n"
         "      carry out the SESSION file (\"-\" for standard input) and print the transcript.\n"
         "      Without SESSION and with a terminal on standard input, give a prompt instead.\n"
         "      --trace FILE also writes the transcript to FILE as JSON lines.\n"
         "  vorn-host check LIBRARY [--path DIR] [--seed N] [--events N] [--json] ...\n"
         "      Run the conformance checks on LIBRARY, each in a process of its own, and print one\n"
         "      line per check and whether all passed (vorn-host check --help for the options).\n"
         "  vorn-host new NAME [DIR]\n"
         "      Write a component project for the class NAME into DIR (default: NAME) that builds\n"
         "      against the installed package and passes its tests; never over existing files.\n"
#ifdef VORN_HOST_SERVE
         "  vorn-host serve LIBRARY [--path DIR] [--port N] [--session FILE]\n"
         "      Show the component's panels in a web browser, live and usable, at the address it\n"
         "      prints (127.0.0.1 only); save what was done as a session (docs/serve.md).\n"
#endif
         "  vorn-host --version | --help, and vorn-host CMD --help for each command\n"
         "\n";
  // The step list comes from the function the session code supplies, so the literal is ended
  // before it and a second one begun after it.
  vorn_host::writeStepList(out);
  out << "\n"
         "Exit status: 0 when every expectation is met and no ownership rule is broken, 1 when not,\n"
         "2 for bad input (arguments, a session file with errors, a library that cannot be loaded).\n"
         "Formats: docs/sessions.md (sessions), docs/layout-format.md (panel layout files).\n";
}

struct command {
  const char *name;
  // Gets the arguments from the command's own name on: for `vorn-host check LIB --json`, argc is 3
  // and argv[0] is "check". What it returns becomes the exit status.
  int (*main)(int argc, char **argv);
};

// Searched from the top for an exact match. The serve entry hangs on the same macro as its include
// and its help lines, so a build without it treats "serve" as an unknown command.
const command commands[] = {
    {"run", vorn_host::run_main},
    {"check", vorn_host::check_main},
#ifdef VORN_HOST_SERVE
    {"serve", vorn_host::serve_main},
#endif
    {"new", vorn_host::new_main},
};
} // namespace

int main(int argc, char **argv) {
  // The count is tested before argv[1] is read, since with no argument argv[1] is null and strcmp
  // may not be given that.
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "vorn-host " << VORN_VERSION << '\n';
    return vorn_host::exit_passed;
  }
  // Only the first argument is looked at, so `vorn-host run --help` passes by here and reaches the
  // run command.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    // Help that was asked for is a result: standard output, status 0. A missing command is bad
    // input: the same text on standard error, status 2.
    writeUsage(argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? vorn_host::exit_bad_input : vorn_host::exit_passed;
  }
  // This program's allocator is the heap probe's: every host it makes (run, serve, check) judges
  // reply blocks and frees by it, and lends its texts as the host's blocks.
  vorn_host::setProcessMemory(vorn_host::check::probeMemory());
  for (const command &c : commands)
    if (std::strcmp(argv[1], c.name) == 0)
      return c.main(argc - 1, argv + 1);
  // Reached when no name matched exactly, as with "Run" or an option put before the command.
  return vorn_host::usageError(std::cerr, "", std::string("unknown command \"") + argv[1] + "\"");
}
