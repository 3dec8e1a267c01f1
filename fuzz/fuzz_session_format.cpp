// Fuzz target: the writer of session lines against their parser. Any bytes are read twice: as a
// session file, whose every step must be written as one line that parses back to the same step; and
// as a path and a text (split at the first NUL), the text written as a request's TEXT must parse
// back to itself with that path.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "session/session.h"
#include "session/session_format.h"

namespace {

using vorn_fuzz::check;
using vorn_host::session_step;

bool sameFields(const session_step &a, const session_step &b) {
  return a.kind == b.kind && a.panel == b.panel && a.control == b.control && a.name == b.name &&
         a.text == b.text && a.number == b.number && a.datum == b.datum;
}

void stepsRoundTrip(const std::string &text) {
  std::vector<std::string> errors;
  const std::vector<session_step> steps = vorn_host::parseSession(text, "f", "/dir", errors);
  if (!errors.empty())
    return;
  std::string written;
  for (const session_step &s : steps) {
    std::string line, error;
    check(vorn_host::formatStep(s, "/dir", line, error), "a step that was read cannot be written");
    check(line.find_first_of("\r\n") == std::string::npos, "a written step holds a line end");
    written += line + "\n";
  }
  const std::vector<session_step> back = vorn_host::parseSession(written, "w", "/dir", errors);
  check(errors.empty(), "a written step does not parse");
  check(back.size() == steps.size(), "the written steps are another number of steps");
  for (std::size_t i = 0; i < steps.size() && i < back.size(); ++i)
    check(sameFields(steps[i], back[i]), "a written step parses back as another step");
}

void textRoundTrip(const std::string &data) {
  const std::size_t nul = data.find('\0');
  if (nul == std::string::npos)
    return;
  const std::string path = data.substr(0, nul);
  std::string text = data.substr(nul + 1);
  if (text.find('\0') != std::string::npos)
    return; // no text holds a NUL
  const std::string line = "request " + vorn_host::sessionText(text, path);
  check(line.find_first_of("\r\n") == std::string::npos, "a written text holds a line end");
  vorn_host::session_parser parser(path);
  session_step step;
  bool isStep = false;
  std::string error;
  // A path holding a NUL or "${" is no directory a component is created with; the parser resolves
  // ${path} to whatever it is, so the text comes back all the same.
  check(parser.parseLine(line, 1, step, isStep, error) && isStep, "a written text does not parse");
  check(step.text == text, "a written text parses back as another text");
  // As a comment it stays one line that is no step.
  const std::string comment = vorn_host::sessionComment(text);
  check(comment.find_first_of("\r\n") == std::string::npos, "a comment holds a line end");
  vorn_host::session_parser commentParser(path);
  check(commentParser.parseLine(comment, 1, step, isStep, error) && !isStep, "a comment is read as a step");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  stepsRoundTrip(bytes);
  textRoundTrip(bytes);
  return 0;
}
