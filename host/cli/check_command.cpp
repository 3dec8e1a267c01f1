#include "cli/check_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "check/check_options.h"
#include "check/checks.h"
#include "check/explore.h"
#include "check/platform/heap_probe.h"
#include "check/platform/isolation.h"
#include "check/sequence_play.h"
#include "cli/exit_codes.h"
#include "cli/usage_error.h"
#include "session/session_file.h"

namespace vorn_host {

namespace {

using namespace check;

// A check in a process of its own; its result is taken only when it is whole and plausible.
check_result runIsolated(const check_entry &entry, const check_options &o) {
  const apart_end end = runApart(o, {"check", entry.name}, o.timeout, true);
  check_result r;
  const bool whole = end.returned() && deserialize(end.output, r);
  const std::string implausible = whole ? implausibility(r, entry.name) : std::string();
  if (!whole || !implausible.empty()) {
    const fault f =
        !end.returned() ? faultOfEnd(end)
        : whole ? fault{std::nullopt, true, "the check's result is not to be believed: " + implausible}
                : fault{std::nullopt, true, "the check's result did not come back whole"};
    r = f.broken ? check_result::fail(f.reason, ruleText(*f.broken)) : check_result();
    if (!f.broken) {
      r.result = outcome::crashed;
      r.reason = f.reason;
    }
  }
  r.name = entry.name;
  r.output = end.captured; // its head and tail when it was long
  return r;
}

int checkUsageError(const std::string &text) { return vorn_host::usageError(std::cerr, "check", text); }

// Every --session file must be a good session before anything runs.
bool sessionsReadable(const check_options &o) {
  bool ok = true;
  for (const std::string &file : o.sessions) {
    if (isStandardInput(file)) { // each check's process reads the sessions again
      std::cerr << "vorn-host check: --session \"" << file << "\": every check reads its sessions, so a "
                << "session must be a file, not standard input\n";
      ok = false;
      continue;
    }
    const session_file session = readSession(file, o.path);
    session.writeErrors(std::cerr, "vorn-host check");
    ok = ok && session.usable();
  }
  return ok;
}

// The --json-file is written over at the end: never the library or a session read (by identity), and
// in a folder that is there, so that a wrong name is refused before the checks run, not after.
bool jsonFileWritable(const check_options &o) {
  if (o.jsonFile.empty())
    return true;
  std::error_code ec;
  std::vector<std::string> read = o.sessions;
  read.push_back(o.library);
  for (const std::string &file : read)
    if (std::filesystem::equivalent(o.jsonFile, file, ec)) {
      std::cerr << "vorn-host check: --json-file " << o.jsonFile << ": it is " << file
                << ", which the check reads\n";
      return false;
    }
  const std::filesystem::path folder = std::filesystem::path(o.jsonFile).parent_path();
  const char *wrong = std::filesystem::is_directory(o.jsonFile, ec)                   ? "it is a folder"
                      : !folder.empty() && !std::filesystem::is_directory(folder, ec) ? "no such folder"
                                                                                      : nullptr;
  if (wrong != nullptr) {
    std::cerr << "vorn-host check: --json-file " << o.jsonFile << ": " << wrong << "\n";
    return false;
  }
  return true;
}

std::string indented(const std::string &text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    out += "       | " + text.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

} // namespace

int check_main(int argc, char **argv) {
  check_options o;
  std::string error;
  if (!parseOptions(argc, argv, o, error))
    return checkUsageError(error);
  if (o.help) {
    writeUsage(std::cout);
    return exit_passed;
  }
  if (o.list) {
    for (const check_entry &c : allChecks())
      std::cout << c.name << ": " << c.what << " (exercises " << c.exercises << ")\n";
    return exit_passed;
  }
  check::keepFreeMemory(); // before the component's first block, in the checker and in each job
  if (!o.job.empty())
    return serveJob(o); // a job in a process the checker started afresh
  std::error_code ec;
  if (!std::filesystem::is_regular_file(o.library, ec)) {
    std::cerr << "vorn-host check: " << o.library << ": no such library file\n";
    return exit_bad_input;
  }
  if (!o.saveFailures.empty() && !std::filesystem::is_directory(o.saveFailures, ec)) {
    std::cerr << "vorn-host check: --save-failures " << o.saveFailures << ": no such directory\n";
    return exit_bad_input;
  }
  if (!sessionsReadable(o) || !jsonFileWritable(o))
    return exit_bad_input;
  std::vector<const check_entry *> selected;
  for (const check_entry &c : allChecks())
    if (o.only.empty() || o.only == c.name)
      selected.push_back(&c);
  if (selected.empty())
    return checkUsageError("no check named \"" + o.only + "\" (see --list)");

  // The component is explored once, apart, for every check: the checks forked from here start from
  // what it learned. What it reached of the component's code ends the report.
  std::string coverage;
  bool explores = false;
  for (const check_entry *c : selected)
    explores = explores || (c->needsBefore & fact_component_created) != 0;
  if (explores) {
    input_vocabulary explored;
    std::string whyNot;
    if (exploreApart(o, explored, whyNot)) {
      shareInputs(explored);
      coverage = explored.coverage.describe();
      if (!explored.notes.empty())
        coverage += "; " + explored.notes;
    } else {
      coverage = "coverage unknown: " + whyNot;
    }
  }
  // What a check needs before it runs is established by the checks before it: those not selected
  // are run unseen first when a selected one needs what they establish. A library that does not load,
  // or a component that cannot be created, is so reported once, by its own check. What a check needs
  // of its own run is judged when it comes back.
  unsigned wanted = 0;
  for (const check_entry *c : selected)
    wanted |= c->needsBefore;
  unsigned known = 0;
  std::string why[fact_count]; // for a fact not established: what the check that would have said
  auto unmetReason = [&](unsigned unmet) {
    for (unsigned bit = 0; bit < fact_count; ++bit)
      if (unmet & (1u << bit))
        return "needs " + std::string(factText(1u << bit)) + (why[bit].empty() ? "" : ": " + why[bit]);
    return std::string();
  };
  std::vector<check_result> results;
  for (const check_entry &c : allChecks()) {
    const bool shown = std::find(selected.begin(), selected.end(), &c) != selected.end();
    if (!shown && (c.establishes & wanted & ~known) == 0)
      continue;
    check_result r;
    if (const unsigned unmet = c.needsBefore & ~known)
      r = check_result::skip(unmetReason(unmet));
    else
      r = runIsolated(c, o);
    r.name = c.name;
    const unsigned got =
        r.result == outcome::crashed || r.result == outcome::skipped ? 0 : r.facts & c.establishes;
    known |= got;
    for (unsigned bit = 0; bit < fact_count; ++bit)
      if ((c.establishes & ~got & (1u << bit)) && why[bit].empty())
        why[bit] = c.name + std::string(r.result == outcome::skipped ? " was skipped" : " did not pass") +
                   (r.reason.empty() ? std::string() : ": " + r.reason);
    if (r.result == outcome::passed && (c.needsInRun & ~r.facts) != 0) {
      const std::string exercised = r.exercised;
      r = check_result::skip("what it played never gave " + std::string(factText(c.needsInRun & ~r.facts)) +
                                 (c.skipHint[0] ? std::string("; ") + c.skipHint : std::string()),
                             exercised);
      r.name = c.name;
    }
    if (!shown)
      continue;
    results.push_back(r);
    if (!o.json) {
      std::cout << line(r) << "\n";
      if (o.showOutput && !r.output.empty())
        std::cout << "       output of the component during " << r.name << ":\n" << indented(r.output);
      std::cout << std::flush;
    }
  }
  if (o.json) {
    std::cout << json(o.library, o.seed, results, coverage) << "\n";
  } else {
    if (!coverage.empty())
      std::cout << "COVERAGE " << coverage << "\n";
    std::cout << summary(results, o.strict) << std::endl;
  }
  if (!o.jsonFile.empty()) {
    std::ofstream report(o.jsonFile, std::ios::binary | std::ios::trunc);
    report << json(o.library, o.seed, results, coverage) << "\n";
    report.close();
    if (!report) {
      std::cerr << "vorn-host check: --json-file " << o.jsonFile << ": cannot write the results\n";
      return exit_bad_input;
    }
  }
  return allPassed(results, o.strict) ? exit_passed : exit_failed;
}

} // namespace vorn_host
