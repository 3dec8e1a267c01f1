// The named checks of `vorn-host check`. Every check judges every rule of the protocol on every
// message (link/rule_engine.h); they differ in the scenario they play. Each declares what it needs:
// facts established before it runs (the library loads, a component is created), and facts its own
// run must establish to have judged anything (an answer handed over, a request answered); a check
// whose needs are unmet is skipped with that reason. Each runs in a process of its own.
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
  const char *exercises; // the scenario it plays, for --list and the docs
  check_result (*run)(const check_options &);
  unsigned needsBefore; // facts (check_result.h) that must hold before it runs
  unsigned needsInRun;  // facts its own run must establish, else it is skipped
  unsigned establishes; // facts it establishes for the checks after it, when they hold
  const char *skipHint; // what a user can do when needsInRun is unmet (may be empty)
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

// The job "shrink": a failing sequence shrunk in this process, each candidate on a fresh component.
// Its input: the judged rules, the fault's rule and the sequence; its output: the shortest sequence.
std::string shrinkJob(const check_options &o, const std::string &input);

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
