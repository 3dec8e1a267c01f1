// The named checks of `vorn-host check`. Each judges its own rules only, so that a fault shows in
// exactly one check; each runs in a process of its own.
#ifndef VORN_HOST_CHECK_CHECKS_H
#define VORN_HOST_CHECK_CHECKS_H

#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/check_result.h"
#include "check/inputs.h"
#include "link/component_library.h"

namespace vorn_host {
namespace check {

struct check_entry {
  const char *name;
  const char *what;      // one line, for --list
  const char *exercises; // what it sends, for --list and the docs
  check_result (*run)(const check_options &);
  bool needsCreation; // skipped when the component cannot be created
};

// In the order they run.
const std::vector<check_entry> &allChecks();

// The checks, by the file that holds them.
check_result checkLoads(const check_options &o);
check_result checkExports(const check_options &o);
check_result checkCreates(const check_options &o);
check_result checkNullHost(const check_options &o);
check_result checkMessageTypes(const check_options &o);
check_result checkReplyBlocks(const check_options &o);
check_result checkOwnership(const check_options &o);
check_result checkDeletion(const check_options &o);
check_result checkLifecycles(const check_options &o);
check_result checkReloads(const check_options &o);
check_result checkSoak(const check_options &o);

// Opens the library for a check; false with the failing result in `failure` when it cannot.
bool openLibrary(const check_options &o, component_library &library, check_result &failure);

// The library opened and the inputs learned from its component, for a check.
struct subject {
  component_library library;
  input_vocabulary inputs;
};
bool prepare(const check_options &o, subject &s, check_result &failure);

} // namespace check
} // namespace vorn_host

#endif
