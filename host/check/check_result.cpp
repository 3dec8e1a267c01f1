/*
 * Keeps the facts noted in this process and turns results into their other forms: a record that
 * crosses between processes, lines for the terminal, a closing summary and a JSON report.
 * serialize and deserialize are a pair that must agree on the order of fields, and implausibility
 * then judges whether a result read back fits the check it is meant for. allPassed gives the
 * verdict that both summary and json show.
 */
#include "check/check_result.h"

#include <cstdlib>

#include "check/record_fields.h"
#include "text/json_text.h"

namespace vorn_host {
namespace check {

namespace {
// Sets the order of the counts in the summary and the outcomes deserialize accepts. An outcome
// left out here would go uncounted, and its record would be refused.
const outcome allOutcomes[] = {outcome::passed, outcome::failed, outcome::crashed, outcome::skipped,
                               outcome::known};

// Padded to five characters, so that the names after the labels line up.
const char *label(outcome o) {
  switch (o) {
  case outcome::passed:
    return "PASS ";
  case outcome::failed:
    return "FAIL ";
  case outcome::crashed:
    return "CRASH";
  case outcome::skipped:
    return "SKIP ";
  case outcome::known:
    break;
  }
  return "KNOWN";
}

} // namespace

// Takes a single bit: a combination such as 3 matches no case and gives "an unknown fact".
const char *factText(unsigned f) {
  switch (f) {
  case fact_library_loads:
    return "the library to load";
  case fact_component_created:
    return "a component created by the export";
  case fact_answer_handed_over:
    return "a TG or XI answer handed over";
  case fact_request_answered:
    return "a request answered with a reply block";
  }
  return "an unknown fact";
}

namespace {
unsigned factsHere = 0;
}

void establish(unsigned f) { factsHere |= f; }

unsigned established() { return factsHere; }

// Replaces the whole set, so a caller must join in the bits it wants to keep.
void resetFacts(unsigned f) { factsHere = f; }

// These names are also the outcome's form in a serialized record and its key in the JSON counts,
// so they must stay distinct.
const char *outcomeName(outcome o) {
  switch (o) {
  case outcome::passed:
    return "passed";
  case outcome::failed:
    return "failed";
  case outcome::crashed:
    return "crashed";
  case outcome::skipped:
    return "skipped";
  case outcome::known:
    break;
  }
  return "known";
}

std::string counted(std::size_t n, const char *singular, const char *plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::string serialize(const check_result &r) {
  std::string out;
  for (const std::string *f : {&r.name, &r.reason, &r.rule, &r.exercised, &r.detail, &r.session, &r.output})
    putField(out, *f);
  putField(out, outcomeName(r.result));
  putField(out, std::to_string(r.facts));
  return out;
}

// Fills `r` field by field, so after a false return it may be partly overwritten and must not be
// used. Bytes left over after the ninth field refuse the record, as does an outcome name that is
// not known.
bool deserialize(const std::string &text, check_result &r) {
  std::size_t at = 0;
  for (std::string *f : {&r.name, &r.reason, &r.rule, &r.exercised, &r.detail, &r.session, &r.output})
    if (!takeField(text, at, *f))
      return false;
  std::string result, facts;
  if (!takeField(text, at, result) || !takeField(text, at, facts) || at != text.size())
    return false;
  r.facts = static_cast<unsigned>(std::strtoul(facts.c_str(), nullptr, 10));
  for (outcome o : allOutcomes)
    if (result == outcomeName(o)) {
      r.result = o;
      return true;
    }
  return false;
}

// The name is judged first, then the output, then what the outcome itself requires. A pass must
// also carry no reason, since a reason belongs to the other outcomes.
std::string implausibility(const check_result &r, const std::string &name) {
  if (r.name != name)
    return "the result came back named \"" + r.name.substr(0, 64) + "\"";
  if (!r.output.empty())
    return "the result came back with output, which only the checker adds";
  switch (r.result) {
  case outcome::passed:
    return r.exercised.empty() || !r.reason.empty() ? "a pass that names nothing it exercised" : "";
  case outcome::failed:
    return r.reason.empty() || r.rule.empty() ? "a failure without its reason and rule" : "";
  case outcome::crashed:
  case outcome::skipped:
  case outcome::known:
    break;
  }
  return r.reason.empty() ? "an outcome without its reason" : "";
}

std::string line(const check_result &r) {
  std::string out = std::string(label(r.result)) + "  " + r.name;
  if (!r.reason.empty())
    out += ": " + r.reason;
  if (!r.rule.empty())
    out += " [rule: " + r.rule + "]";
  // Either part may be empty: "2 lives" and "seed 1" give "(2 lives; seed 1)", and one alone
  // appears without the separator.
  std::string figures = r.exercised;
  if (!r.detail.empty())
    figures += (figures.empty() ? "" : "; ") + r.detail;
  if (!figures.empty())
    out += " (" + figures + ")";
  if (!r.session.empty()) {
    out += "\n       as a session (vorn-host run LIBRARY FILE replays it):";
    std::size_t at = 0;
    // Indents the session line by line. A final newline adds no empty line: for "a\nb\n", `at`
    // goes 0, 2, 4 and stops at the size, after two lines.
    while (at < r.session.size()) {
      const std::size_t end = r.session.find('\n', at);
      out += "\n         " + r.session.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? r.session.size() : end + 1;
    }
  }
  return out;
}

// An empty list does not pass, since nothing was checked. A known outcome does not fail the run,
// even with `strict`.
bool allPassed(const std::vector<check_result> &results, bool strict) {
  for (const check_result &r : results)
    if (r.result == outcome::failed || r.result == outcome::crashed ||
        (strict && r.result == outcome::skipped))
      return false;
  return !results.empty();
}

// The passed count is shown even when zero; the others only when they occur. Ten passes and one
// skip without `strict` give "PASSED WITH SKIPS: 10 passed, 1 skipped of 11 checks (a skip fails
// with --strict)".
std::string summary(const std::vector<check_result> &results, bool strict) {
  std::string counts;
  for (outcome o : allOutcomes) {
    std::size_t n = 0;
    for (const check_result &r : results)
      n += r.result == o;
    if (n != 0 || o == outcome::passed)
      counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + outcomeName(o);
  }
  bool skipped = false;
  for (const check_result &r : results)
    skipped = skipped || r.result == outcome::skipped;
  const char *verdict = !allPassed(results, strict) ? "NOT PASSED: "
                        : skipped                   ? "PASSED WITH SKIPS: "
                                                    : "ALL PASSED: ";
  return verdict + counts + " of " + counted(results.size(), "check", "checks") +
         (skipped ? strict ? " (--strict: a skip fails)" : " (a skip fails with --strict)" : "");
}

std::string json(const std::string &library, unsigned seed, const std::vector<check_result> &results,
                 const std::string &coverage) {
  json_object report;
  report["library"] = jsonText(library);
  report["seed"] = seed;
  json_object checks = json_object::array();
  json_object counts = json_object::object();
  // Starts each outcome at zero, so that its key is in the report even when no check ended that
  // way, and the increment below finds a number to read.
  for (outcome o : allOutcomes)
    counts[outcomeName(o)] = 0;
  for (const check_result &r : results) {
    json_object c;
    c["name"] = r.name;
    c["outcome"] = outcomeName(r.result);
    c["reason"] = jsonText(r.reason);
    c["rule"] = jsonText(r.rule);
    c["exercised"] = jsonText(r.exercised);
    c["detail"] = jsonText(r.detail);
    c["session"] = jsonText(r.session);
    c["output"] = jsonText(r.output);
    checks.push_back(std::move(c));
    counts[outcomeName(r.result)] = counts[outcomeName(r.result)].get<int>() + 1;
  }
  report["checks"] = std::move(checks);
  report["counts"] = std::move(counts);
  report["passed"] = allPassed(results);
  report["coverage"] = jsonText(coverage);
  return report.dump(2, ' ', true); // ASCII: each byte of a text is the character of its number
}

} // namespace check
} // namespace vorn_host
