// The outcome of one check, and its one-line and JSON forms.
#ifndef VORN_HOST_CHECK_RESULT_H
#define VORN_HOST_CHECK_RESULT_H

#include <string>
#include <vector>

namespace vorn_host {
namespace check {

// skipped: what the check needs was never there (the library did not load, no component, no answer
// handed over...); known: it fails here for a limitation the platform declares, whatever the component.
enum class outcome { passed, failed, crashed, skipped, known };

// What a check can need, as facts a run establishes (bits of check_result::facts).
enum fact : unsigned {
  fact_library_loads = 1,      // the library loaded and has the export
  fact_component_created = 2,  // the export returned a component
  fact_answer_handed_over = 4, // the component asked for a TG or XI answer, which was handed over
  fact_request_answered = 8,   // a parent request was answered with a reply block
};
const unsigned fact_count = 4;
// The fact in words, as a check's need: "a TG or XI answer handed over".
const char *factText(unsigned f);
// Notes a fact established in this process; established() is every fact noted so far.
void establish(unsigned f);
unsigned established();
// Sets the facts noted back to `f` (what learning the inputs established is not a check's own).
void resetFacts(unsigned f);

struct check_result {
  std::string name;
  outcome result = outcome::passed;
  std::string reason;    // what went wrong, or why it was skipped; empty when passed
  std::string rule;      // the rule the component broke (failed)
  std::string exercised; // what the check exercised: controls, requests, answers, lives, events
  std::string detail;    // figures measured, seed and shortest sequence
  std::string session;   // a failing sequence as session lines that `vorn-host run` replays
  std::string output;    // what the component wrote to standard output and error meanwhile
  unsigned facts = 0;    // what the check's run established (fact bits)

  static check_result pass(std::string exercised, std::string detail = {}) {
    check_result r;
    r.exercised = std::move(exercised);
    r.detail = std::move(detail);
    return r;
  }
  static check_result fail(std::string reason, std::string rule, std::string detail = {}) {
    check_result r;
    r.result = outcome::failed;
    r.reason = std::move(reason);
    r.rule = std::move(rule);
    r.detail = std::move(detail);
    return r;
  }
  static check_result skip(std::string reason, std::string exercised = {}) {
    check_result r;
    r.result = outcome::skipped;
    r.reason = std::move(reason);
    r.exercised = std::move(exercised);
    return r;
  }
};

const char *outcomeName(outcome o); // "passed", "failed", "crashed", "skipped", "known"
// "1 step", "3 steps".
std::string counted(std::size_t n, const char *singular, const char *plural);

// A result as one record for the way back from an isolated run, and back again.
std::string serialize(const check_result &r);
bool deserialize(const std::string &text, check_result &r);
// Why a result that came back for the check `name` cannot be what that check gave (empty when it
// can): another check's name, a pass that names nothing it exercised, a failure or skip without its
// reason, a failure without its rule, output the checker itself fills in.
std::string implausibility(const check_result &r, const std::string &name);

// "PASS   name  (exercised; detail)", "FAIL   name: reason [rule: ...] (...)", "CRASH  name: reason",
// "SKIP   name: reason", "KNOWN  name: reason".
std::string line(const check_result &r);
// The last line: the count of each outcome; ALL PASSED when none failed, crashed or was skipped,
// PASSED WITH SKIPS when some were skipped (NOT PASSED with `strict`), else NOT PASSED.
std::string summary(const std::vector<check_result> &results, bool strict = false);
// Nothing failed or crashed (and, with `strict`, nothing was skipped).
bool allPassed(const std::vector<check_result> &results, bool strict = false);
// The whole report as JSON (docs/writing-a-component.md gives the schema), with what exploration
// reached of the component's code.
std::string json(const std::string &library, unsigned seed, const std::vector<check_result> &results,
                 const std::string &coverage = {});

} // namespace check
} // namespace vorn_host

#endif
