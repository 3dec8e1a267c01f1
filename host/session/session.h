// Session files: the steps that drive a component through the host, one a line (docs/sessions.md).
// `expect` lines check what the previous step sent, what a request replied and what a property holds,
// so a session is also a test.
#ifndef VORN_HOST_SESSION_H
#define VORN_HOST_SESSION_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn_host {

enum class step_kind {
  event,               // event PANEL CONTROL [TEXT]
  request,             // request [TEXT]
  numbered,            // numbered N
  raw,                 // raw TYPE [DATUM]
  set,                 // set PANEL CONTROL NAME=VALUE
  show,                // show [PANEL]
  remove,              // delete
  expect_sent,         // expect sent TEXT
  expect_nothing_else, // expect nothing-else
  expect_reply,        // expect reply TEXT
  expect_no_reply,     // expect no-reply
  expect_property,     // expect property PANEL CONTROL NAME=VALUE
};

struct session_step {
  step_kind kind = step_kind::show;
  int line = 0;            // in the session file
  std::string source;      // the line as written, trimmed
  std::string panel;       // event, set, show (empty: every panel), expect property
  std::string control;     // event, set, expect property
  std::string name;        // set, expect property
  std::string text;        // event and request texts, expected command or reply, property value
  int number = 0;          // numbered id, raw type
  std::intptr_t datum = 0; // raw
};

bool isExpectation(step_kind kind);

// Reads session lines one at a time, keeping what the checks between lines need: which step came
// last (an "expect reply" follows a request) and whether the component is deleted yet.
class session_parser {
public:
  // `path` is what ${path} stands for in texts: the component's directory.
  explicit session_parser(std::string path) : path_(std::move(path)) {}

  // Parses one line (numbered `line`). Returns false with a reason in `error` for a bad line; true
  // with `*isStep` false for a blank or comment line.
  bool parseLine(std::string_view text, int line, session_step &out, bool &isStep, std::string &error);

private:
  bool parseStep(std::string_view keyword, std::string_view rest, session_step &out, std::string &error);
  bool parseExpect(std::string_view rest, session_step &out, std::string &error);
  bool resolveText(std::string_view raw, std::string &out, std::string &error) const;

  std::string path_;
  step_kind lastAction_ = step_kind::show; // "show" stands for the creation before any step
  int lastRawType_ = 0;
  bool deleted_ = false;
};

// Parses a whole session file's text. Every bad line is reported as "file:line: reason" in `errors`;
// the steps are usable only when `errors` is empty.
std::vector<session_step> parseSession(std::string_view text, const std::string &file,
                                       const std::string &path, std::vector<std::string> &errors);

} // namespace vorn_host

#endif
