#include "check/check_result.h"

#include "check/record_fields.h"
#include "text/json_text.h"

namespace vorn_host {
namespace check {

namespace {
const outcome allOutcomes[] = {outcome::passed, outcome::failed, outcome::crashed, outcome::skipped,
                               outcome::known};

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
  return out;
}

bool deserialize(const std::string &text, check_result &r) {
  std::size_t at = 0;
  for (std::string *f : {&r.name, &r.reason, &r.rule, &r.exercised, &r.detail, &r.session, &r.output})
    if (!takeField(text, at, *f))
      return false;
  std::string result;
  if (!takeField(text, at, result) || at != text.size())
    return false;
  for (outcome o : allOutcomes)
    if (result == outcomeName(o)) {
      r.result = o;
      return true;
    }
  return false;
}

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
  std::string figures = r.exercised;
  if (!r.detail.empty())
    figures += (figures.empty() ? "" : "; ") + r.detail;
  if (!figures.empty())
    out += " (" + figures + ")";
  if (!r.session.empty()) {
    out += "\n       as a session (vorn-host run LIBRARY FILE replays it):";
    std::size_t at = 0;
    while (at < r.session.size()) {
      const std::size_t end = r.session.find('\n', at);
      out += "\n         " + r.session.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? r.session.size() : end + 1;
    }
  }
  return out;
}

bool allPassed(const std::vector<check_result> &results) {
  for (const check_result &r : results)
    if (r.result != outcome::passed && r.result != outcome::known)
      return false;
  return !results.empty();
}

std::string summary(const std::vector<check_result> &results) {
  std::string counts;
  for (outcome o : allOutcomes) {
    std::size_t n = 0;
    for (const check_result &r : results)
      n += r.result == o;
    if (n != 0 || o == outcome::passed)
      counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + outcomeName(o);
  }
  return std::string(allPassed(results) ? "ALL PASSED: " : "NOT PASSED: ") + counts + " of " +
         counted(results.size(), "check", "checks");
}

std::string json(const std::string &library, unsigned seed, const std::vector<check_result> &results) {
  json_object report;
  report["library"] = jsonText(library);
  report["seed"] = seed;
  json_object checks = json_object::array();
  json_object counts = json_object::object();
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
  return report.dump(2, ' ', true); // ASCII: each byte of a text is the character of its number
}

} // namespace check
} // namespace vorn_host
