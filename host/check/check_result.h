// The outcome of one check, and its one-line and JSON forms.
#ifndef VORN_HOST_CHECK_RESULT_H
#define VORN_HOST_CHECK_RESULT_H

#include <string>
#include <vector>

namespace vorn_host {
namespace check {

enum class outcome { passed, failed, crashed };

struct check_result {
  std::string name;
  outcome result = outcome::passed;
  std::string reason; // what went wrong (failed, crashed); empty when passed
  std::string rule;   // the protocol rule the component broke (failed)
  std::string detail; // figures measured, seed and shortest sequence: shown in every outcome

  static check_result pass(std::string detail = {}) {
    return {{}, outcome::passed, {}, {}, std::move(detail)};
  }
  static check_result fail(std::string reason, std::string rule, std::string detail = {}) {
    return {{}, outcome::failed, std::move(reason), std::move(rule), std::move(detail)};
  }
};

const char *outcomeName(outcome o); // "passed", "failed", "crashed"
// "1 step", "3 steps".
std::string counted(std::size_t n, const char *singular, const char *plural);

// A result as one record for the way back from an isolated run, and back again.
std::string serialize(const check_result &r);
bool deserialize(const std::string &text, check_result &r);

// "PASS  name  (detail)", "FAIL  name: reason [rule: ...] (detail)", "CRASH name: reason".
std::string line(const check_result &r);
// The last line: whether every check passed.
std::string summary(const std::vector<check_result> &results);
bool allPassed(const std::vector<check_result> &results);
std::string json(const std::string &library, unsigned seed, const std::vector<check_result> &results);

} // namespace check
} // namespace vorn_host

#endif
