#include "cli/check_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "check/check_options.h"
#include "check/checks.h"
#include "check/platform/isolation.h"
#include "cli/exit_codes.h"

namespace vorn_host {

namespace {

using namespace check;

check_result runHere(const check_entry &entry, const check_options &o) {
  check_result r;
  try {
    r = entry.run(o);
  } catch (const std::exception &e) {
    r = check_result::fail(std::string("the check could not run: ") + e.what(), "");
  }
  r.name = entry.name;
  return r;
}

check_result crashed(const check_entry &entry, const std::string &how) {
  check_result r;
  r.name = entry.name;
  r.result = outcome::crashed;
  r.reason = "the check's process " + how;
  return r;
}

// The arguments that run this check alone in another process.
std::string argumentsFor(const check_entry &entry, const check_options &o) {
  std::string a = "check " + quoteArgument(o.library) + " --path " + quoteArgument(o.path);
  a += " --seed " + std::to_string(o.seed) + " --events " + std::to_string(o.events);
  a += " --cycles " + std::to_string(o.cycles) + " --reloads " + std::to_string(o.reloads);
  return a + " --only " + entry.name;
}

check_result runIsolated(const check_entry &entry, const check_options &o) {
  std::string output, crash;
  auto work = [&] {
    if (!o.showOutput)
      discardDebugOutput();
    return serialize(runHere(entry, o));
  };
  const bool ended = canRunApart() ? runApart(work, output, crash, o.timeout)
                                   : runSelf(argumentsFor(entry, o), output, crash, o.timeout);
  if (!ended)
    return crashed(entry, crash);
  check_result r;
  if (!deserialize(output, r))
    return crashed(entry, "its result did not come back whole");
  return r;
}

int usageError(const std::string &text) {
  std::cerr << "vorn-host check: " << text << "\n";
  writeUsage(std::cerr);
  return exit_bad_input;
}

} // namespace

int check_main(int argc, char **argv) {
  check_options o;
  std::string error;
  if (!parseOptions(argc, argv, o, error))
    return usageError(error);
  if (o.help) {
    writeUsage(std::cout);
    return exit_passed;
  }
  if (o.list) {
    for (const check_entry &c : allChecks())
      std::cout << c.name << ": " << c.what << "\n";
    return exit_passed;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(o.library, ec)) {
    std::cerr << "vorn-host check: " << o.library << ": no such library file\n";
    return exit_bad_input;
  }
  std::vector<const check_entry *> selected;
  for (const check_entry &c : allChecks())
    if (o.only.empty() || o.only == c.name)
      selected.push_back(&c);
  if (selected.empty())
    return usageError("no check named \"" + o.only + "\" (see --list)");

  if (!o.resultFile.empty()) {
    // One check in this process, for the process that runs the checks.
    prepareChild(o.resultFile);
    std::ofstream out(o.resultFile, std::ios::binary);
    out << serialize(runHere(*selected.front(), o));
    return out ? exit_passed : exit_bad_input;
  }

  std::vector<check_result> results;
  for (const check_entry *c : selected) {
    results.push_back(runIsolated(*c, o));
    if (!o.json)
      std::cout << line(results.back()) << std::endl;
  }
  if (o.json)
    std::cout << json(o.library, o.seed, results) << "\n";
  else
    std::cout << summary(results) << std::endl;
  return allPassed(results) ? exit_passed : exit_failed;
}

} // namespace vorn_host
