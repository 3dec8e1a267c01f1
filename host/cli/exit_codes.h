// The exit status of every vorn-host command.
#ifndef VORN_HOST_CLI_EXIT_CODES_H
#define VORN_HOST_CLI_EXIT_CODES_H

namespace vorn_host {

enum exit_code {
  exit_passed = 0,    // every expectation met, every check passed, no rule broken
  exit_failed = 1,    // an expectation not met, a check failed or crashed, a rule broken
  exit_bad_input = 2, // bad arguments, a session or layout file with errors, a library that cannot be loaded
};

} // namespace vorn_host

#endif
