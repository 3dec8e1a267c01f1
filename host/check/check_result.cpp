#include "check/check_result.h"

#include <cstdio>

namespace vorn_host {
namespace check {

const char *outcomeName(outcome o) {
  switch (o) {
  case outcome::passed:
    return "passed";
  case outcome::failed:
    return "failed";
  case outcome::crashed:
    break;
  }
  return "crashed";
}

std::string counted(std::size_t n, const char *singular, const char *plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

namespace {

// Fields are written as "<length>:<bytes>" so that any text survives the trip.
void putField(std::string &out, const std::string &field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

bool takeField(const std::string &in, std::size_t &at, std::string &field) {
  const std::size_t colon = in.find(':', at);
  if (colon == std::string::npos || colon == at)
    return false;
  std::size_t length = 0;
  for (std::size_t i = at; i < colon; ++i) {
    if (in[i] < '0' || in[i] > '9')
      return false;
    length = length * 10 + static_cast<std::size_t>(in[i] - '0');
  }
  if (colon + 1 + length > in.size())
    return false;
  field = in.substr(colon + 1, length);
  at = colon + 1 + length;
  return true;
}

std::string jsonText(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20 || c >= 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

} // namespace

std::string serialize(const check_result &r) {
  std::string out;
  putField(out, r.name);
  putField(out, outcomeName(r.result));
  putField(out, r.reason);
  putField(out, r.rule);
  putField(out, r.detail);
  return out;
}

bool deserialize(const std::string &text, check_result &r) {
  std::size_t at = 0;
  std::string result;
  if (!takeField(text, at, r.name) || !takeField(text, at, result) || !takeField(text, at, r.reason) ||
      !takeField(text, at, r.rule) || !takeField(text, at, r.detail))
    return false;
  for (outcome o : {outcome::passed, outcome::failed, outcome::crashed})
    if (result == outcomeName(o)) {
      r.result = o;
      return at == text.size();
    }
  return false;
}

std::string line(const check_result &r) {
  std::string out;
  switch (r.result) {
  case outcome::passed:
    out = "PASS   " + r.name;
    break;
  case outcome::failed:
    out = "FAIL   " + r.name + ": " + r.reason;
    if (!r.rule.empty())
      out += " [rule: " + r.rule + "]";
    break;
  case outcome::crashed:
    out = "CRASH  " + r.name + ": " + r.reason;
    break;
  }
  if (!r.detail.empty())
    out += " (" + r.detail + ")";
  return out;
}

bool allPassed(const std::vector<check_result> &results) {
  for (const check_result &r : results)
    if (r.result != outcome::passed)
      return false;
  return !results.empty();
}

std::string summary(const std::vector<check_result> &results) {
  std::size_t failed = 0, crashed = 0;
  for (const check_result &r : results) {
    failed += r.result == outcome::failed;
    crashed += r.result == outcome::crashed;
  }
  const std::string total = counted(results.size(), "check", "checks");
  if (failed + crashed == 0)
    return "ALL PASSED: " + total + ", every one passed";
  return "NOT PASSED: " + std::to_string(failed) + " failed and " + std::to_string(crashed) + " crashed of " +
         total;
}

std::string json(const std::string &library, unsigned seed, const std::vector<check_result> &results) {
  std::string out =
      "{\"library\": " + jsonText(library) + ", \"seed\": " + std::to_string(seed) + ", \"checks\": [";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const check_result &r = results[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"name\": " + jsonText(r.name) + ", \"outcome\": " + jsonText(outcomeName(r.result)) +
           ", \"reason\": " + jsonText(r.reason) + ", \"rule\": " + jsonText(r.rule) +
           ", \"detail\": " + jsonText(r.detail) + "}";
  }
  out += std::string("\n], \"passed\": ") + (allPassed(results) ? "true" : "false") + "}";
  return out;
}

} // namespace check
} // namespace vorn_host
