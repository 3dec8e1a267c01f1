// Fuzz target: any bytes as a session file. The parser never accepts a text the component could not
// receive (a NUL in a field: texts cross the boundary NUL-terminated), every error names its line,
// and the steps read back the same from their own trimmed lines.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "session/session.h"

namespace {

using vorn_fuzz::check;
using vorn_host::session_step;

bool holdsNul(const std::string &s) { return s.find('\0') != std::string::npos; }

bool sameStep(const session_step &a, const session_step &b) {
  return a.kind == b.kind && a.source == b.source && a.panel == b.panel && a.control == b.control &&
         a.name == b.name && a.text == b.text && a.number == b.number && a.datum == b.datum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> errors;
  const std::vector<session_step> steps = vorn_host::parseSession(text, "f", "/dir", errors);
  for (const std::string &e : errors)
    check(e.rfind("f:", 0) == 0 && e.find(": ", 2) != std::string::npos, "an error does not name its line");
  int line = 0;
  for (const session_step &s : steps) {
    check(s.line > line, "steps out of line order");
    line = s.line;
    check(!holdsNul(s.source) && !holdsNul(s.panel) && !holdsNul(s.control) && !holdsNul(s.name) &&
              !holdsNul(s.text),
          "a step holds a NUL byte the component would never receive");
    check(!s.source.empty() && s.source.front() != ' ' && s.source.back() != ' ',
          "a step's source is not trimmed");
  }
  if (!errors.empty())
    return 0;
  // The steps alone, one a line, are the same session.
  std::string again;
  for (const session_step &s : steps)
    again += s.source + "\n";
  std::vector<std::string> againErrors;
  const std::vector<session_step> back = vorn_host::parseSession(again, "f", "/dir", againErrors);
  check(againErrors.empty(), "a step's own line does not read back");
  check(back.size() == steps.size(), "the steps' own lines give another number of steps");
  for (std::size_t i = 0; i < steps.size(); ++i)
    check(sameStep(steps[i], back[i]), "a step's own line reads back as another step");
  return 0;
}
