// How every vorn-host command reports bad arguments: one line naming what is wrong, then where the
// usage is, e.g.
//   vorn-host run: unknown option --trase
//   see `vorn-host run --help`
#ifndef VORN_HOST_CLI_USAGE_ERROR_H
#define VORN_HOST_CLI_USAGE_ERROR_H

#include <ostream>
#include <string>

#include "cli/exit_codes.h"

namespace vorn_host {

// `command` is the subcommand ("run", "check"), or empty for vorn-host itself. Returns exit_bad_input.
inline int usageError(std::ostream &out, const std::string &command, const std::string &text) {
  const std::string name = command.empty() ? "vorn-host" : "vorn-host " + command;
  out << name << ": " << text << "\nsee `" << name << " --help`\n";
  return exit_bad_input;
}

} // namespace vorn_host

#endif
