// Session files: the steps that drive a component through the host, one a line (docs/sessions.md).
// `expect` lines check what the previous step sent, what a request replied and what a property holds,
// so a session is also a test.
#ifndef VORN_HOST_SESSION_H
#define VORN_HOST_SESSION_H

#include <cstdint>
#include <ostream>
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
  help,                // help (the prompt's)
  quit,                // quit (the prompt's)
  layout,              // layout [PANEL]: the panel as layout-file lines
  create,              // create (the prompt's): the component again after delete
  reload,              // reload (the prompt's): the library loaded again, the component created
  legend,              // legend (the prompt's): how to read the transcript
};

// What a step does, which decides what may follow it.
enum class step_role {
  message,     // sends a message to the component: event, request, numbered, raw
  host_action, // changes the host's side: set, delete
  view,        // shows and changes nothing: show, and the prompt's words
  expectation, // checks the last step that acted
};

// The fields that follow a step's words, which decide how the rest of its line is read.
enum class step_fields {
  none,                 // nothing
  text,                 // [TEXT]
  required_text,        // TEXT
  number,               // N
  type_and_datum,       // TYPE [DATUM]
  panel_control_text,   // PANEL CONTROL [TEXT]
  optional_panel,       // [PANEL]
  property_value,       // PANEL CONTROL NAME=VALUE, any NAME
  valid_property_value, // PANEL CONTROL NAME=VALUE, NAME a property name
};

// One form of step: the parser, its error messages and the listing of steps are made from the table
// of them.
struct step_form {
  step_kind kind;
  const char *words;  // "event", "expect sent"
  const char *fields; // as written in the listing: "PANEL CONTROL [TEXT]"
  step_fields shape;
  step_role role;
  const char *needs; // what a line without its fields lacks: "a panel and a control"
  const char *help;  // the listing's line
  bool promptOnly;   // read only at the prompt, never in a session file
};

// Every step form, in the order the listing gives them.
const std::vector<step_form> &stepForms();
const step_form &stepForm(step_kind kind);

// "event PANEL CONTROL [TEXT]": the words and the fields of `form`.
std::string formText(const step_form &form);

// Writes the listing of the steps a session file takes (with the prompt's words when asked).
void writeStepList(std::ostream &out, bool withPromptWords = false);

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
// True for the steps that send a message to the component (none can follow its deletion).
bool reachesComponent(step_kind kind);

// Reads session lines one at a time, keeping what the checks between lines need: which step came
// last (an "expect reply" follows a request) and whether the component is deleted yet.
class session_parser {
public:
  // `path` is what ${path} stands for in texts: the component's directory. The prompt's own words
  // (help, quit, ...) are read only when `promptWords` is set.
  explicit session_parser(std::string path, bool promptWords = false)
      : path_(std::move(path)), promptWords_(promptWords) {}

  // Parses one line (numbered `line`). Returns false with a reason in `error` for a bad line; true
  // with `*isStep` false for a blank or comment line.
  bool parseLine(std::string_view text, int line, session_step &out, bool &isStep, std::string &error);

private:
  // The form the line's words name, or null with the reason in `error`; leaves `rest` after them.
  const step_form *findForm(std::string_view &rest, std::string &error) const;
  bool parseFields(const step_form &form, std::string_view rest, session_step &out, std::string &error) const;
  bool parseRaw(std::string_view &rest, session_step &out, std::string &error) const;
  bool resolveText(std::string_view raw, std::string &out, std::string &error) const;

  std::string path_;
  bool promptWords_ = false;
  step_kind lastAction_ = step_kind::show; // "show" stands for the creation before any step
  int lastRawType_ = 0;
  bool deleted_ = false;
};

// Parses a whole session file's text. Every bad line is reported as "file:line: reason" in `errors`;
// the steps are usable only when `errors` is empty.
std::vector<session_step> parseSession(std::string_view text, const std::string &file,
                                       const std::string &path, std::vector<std::string> &errors);

// Reading a session file: session_file.h.

} // namespace vorn_host

#endif
