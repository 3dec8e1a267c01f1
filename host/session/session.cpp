/*
 * Reads the lines of a session into steps, driven by one table of step forms. For each line
 * session_parser trims and screens the bytes, matches the leading words to a form, reads the
 * fields by that form's shape, and then checks the step against those before it. That last check
 * uses the last action and the deleted flag, so lines must be given in order to the same parser.
 * parseSession does this for a whole file and gathers the errors; the step listing and the error
 * texts draw on the same table.
 */
#include "session/session.h"

#include <algorithm>
#include <cstdint>

#include "panel/naming.h"
#include "text/decimal.h"
#include "text/nearest_words.h"
#include "text/text_escape.h"
#include "text/text_lines.h"
#include "text/words.h"

namespace vorn_host {

namespace {
// Each step_kind needs a row here, because stepForm looks rows up without a fallback. A form of
// one word must not share that word with another row: findForm returns it at once, without looking
// at a second word.
const std::vector<step_form> forms = {
    {step_kind::event, "event", "PANEL CONTROL [TEXT]", step_fields::panel_control_text, step_role::message,
     "a panel and a control", "a control event with its event text, e.g. event 1 11 changed=7", false},
    {step_kind::request, "request", "[TEXT]", step_fields::text, step_role::message, "",
     "a parent request; its reply is shown", false},
    {step_kind::numbered, "numbered", "N", step_fields::number, step_role::message, "a whole number",
     "a numbered event", false},
    {step_kind::raw, "raw", "TYPE [DATUM]", step_fields::type_and_datum, step_role::message, "a message type",
     "any message type with a whole number as its datum", false},
    {step_kind::set, "set", "PANEL CONTROL NAME=VALUE", step_fields::valid_property_value,
     step_role::host_action, "a panel, a control and a property",
     "set a property as a user typing into the control would", false},
    {step_kind::show, "show", "[PANEL]", step_fields::optional_panel, step_role::view, "",
     "draw a panel (every panel when none is named)", false},
    {step_kind::layout, "layout", "[PANEL]", step_fields::optional_panel, step_role::view, "",
     "list a panel as layout-file lines, to paste into a file", false},
    {step_kind::remove, "delete", "", step_fields::none, step_role::host_action, "", "delete the component",
     false},
    {step_kind::expect_sent, "expect sent", "TEXT", step_fields::required_text, step_role::expectation,
     "the command text; for none, write expect nothing-else", "the next command the last step sent is TEXT",
     false},
    {step_kind::expect_nothing_else, "expect nothing-else", "", step_fields::none, step_role::expectation, "",
     "the last step sent no further command", false},
    {step_kind::expect_reply, "expect reply", "TEXT", step_fields::text, step_role::expectation, "",
     "the last request's reply is TEXT", false},
    {step_kind::expect_no_reply, "expect no-reply", "", step_fields::none, step_role::expectation, "",
     "the last request's reply was null", false},
    {step_kind::expect_property, "expect property", "PANEL CONTROL NAME=VALUE", step_fields::property_value,
     step_role::expectation, "a panel, a control and NAME=VALUE", "the property holds VALUE", false},
    {step_kind::help, "help", "", step_fields::none, step_role::view, "", "this list", true},
    {step_kind::create, "create", "", step_fields::none, step_role::view, "",
     "create the component again after delete", true},
    {step_kind::reload, "reload", "", step_fields::none, step_role::view, "",
     "delete the component, load its library again (rebuilt) and create it", true},
    {step_kind::legend, "legend", "", step_fields::none, step_role::view, "", "how to read the transcript",
     true},
    {step_kind::quit, "quit", "", step_fields::none, step_role::view, "",
     "delete the component if it is there and end (or end of input)", true},
};

// A form's first word and, for "expect ...", its second.
std::string_view firstWord(const step_form &form) {
  // For a one-word form find gives npos, and substr then takes the whole string. The view points
  // into the table's literal, so it stays valid after the return.
  const std::string_view words = form.words;
  return words.substr(0, words.find(' '));
}

std::string_view secondWord(const step_form &form) {
  const std::string_view words = form.words;
  const std::size_t space = words.find(' ');
  return space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
}

// The distinct first words of the forms read in a session file, or at the prompt, in table order.
const std::vector<std::string_view> &firstWords(bool promptWords) {
  const auto make = [](bool prompt) {
    std::vector<std::string_view> words;
    // The five "expect ..." forms share a first word, so the search of the list so far keeps
    // "expect" from being offered more than once.
    for (const step_form &f : forms)
      if ((prompt || !f.promptOnly) && std::find(words.begin(), words.end(), firstWord(f)) == words.end())
        words.push_back(firstWord(f));
    return words;
  };
  // Both lists are built on the first call and kept, which lets the function return a reference.
  static const std::vector<std::string_view> file = make(false), prompt = make(true);
  return promptWords ? prompt : file;
}

// "a, b and c"
std::string listed(const std::vector<std::string_view> &words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The last word is joined by " and ", the earlier ones by ", "; two words give "a and b", one
    // word stands alone.
    if (i > 0)
      out += i + 1 == words.size() ? " and " : ", ";
    out += words[i];
  }
  return out;
}

// Views and expectations are not actions, so a show or an earlier expect between a request and its
// "expect reply" does not break the link.
bool isAction(step_kind kind) {
  const step_role r = stepForm(kind).role;
  return r == step_role::message || r == step_role::host_action;
}
} // namespace

const std::vector<step_form> &stepForms() { return forms; }

const step_form &stepForm(step_kind kind) {
  // The result is dereferenced without a test for end(), which holds only while the table has a
  // row for every kind.
  return *std::find_if(forms.begin(), forms.end(), [&](const step_form &f) { return f.kind == kind; });
}

std::string formText(const step_form &form) {
  std::string text = form.words;
  if (*form.fields != '\0')
    text += std::string(" ") + form.fields;
  return text;
}

void writeStepList(std::ostream &out, bool withPromptWords) {
  out << "Steps (one a line; # starts a comment; TEXT takes \\n \\t \\\\ \\\" \\xHH \\$ and ${path}):\n";
  const auto write = [&](bool promptOnly) {
    // Forms of up to 30 characters are padded to 33, so their help texts line up; longer ones get
    // three spaces. "event PANEL CONTROL [TEXT]" has 26 characters and gets 7 spaces; the 40 of
    // "expect property PANEL CONTROL NAME=VALUE" get 3.
    const std::size_t column = 33;
    for (const step_form &f : forms) {
      if (f.promptOnly != promptOnly)
        continue;
      const std::string form = formText(f);
      out << "  " << form << std::string(form.size() + 3 <= column ? column - form.size() : 3, ' ') << f.help
          << '\n';
    }
  };
  write(false);
  if (withPromptWords) {
    out << "At the prompt also:\n";
    write(true);
  }
}

bool isExpectation(step_kind kind) { return stepForm(kind).role == step_role::expectation; }

bool reachesComponent(step_kind kind) { return stepForm(kind).role == step_role::message; }

// On failure `out` may already hold the part resolved before the bad spot, so callers must use it
// only when the result is true.
bool session_parser::resolveText(std::string_view raw, std::string &out, std::string &error) const {
  // One pass over the line as written: escapes, "\$" for a "$" that begins no name, and ${path}, the
  // component's directory; any other "${" begins an unknown name.
  out.clear();
  std::string piece;
  std::size_t start = 0; // of the part not yet unescaped
  // Unescapes the stretch from `start` to `end` and appends it. Callers move `start` themselves
  // afterwards, past whatever they replaced.
  const auto flush = [&](std::size_t end) {
    if (!unescape(raw.substr(start, end - start), piece, error))
      return false;
    out += piece;
    return true;
  };
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      // "\$" is handled here and never reaches unescape. For "\${path}" the flush is empty, a "$"
      // is added and `start` moves to the "{", so the text comes out as a literal ${path}.
      if (raw[i + 1] == '$') {
        if (!flush(i))
          return false;
        out += '$';
        start = i + 2;
      }
      // Stepping over the second byte keeps pairs together: in "\\${path}" the two backslashes are
      // one escape, and the "${" after them still begins a name.
      ++i; // an escaped byte begins no name
      continue;
    }
    // compare stops at the end of the view, so a "$" as the last byte is simply plain text, as is
    // one not followed by "{".
    if (raw.compare(i, 2, "${") != 0)
      continue;
    if (!flush(i))
      return false;
    const std::size_t close = raw.find('}', i);
    if (close == std::string_view::npos) {
      error = "\"${\" is not closed; the one name is ${path}";
      return false;
    }
    const std::string name(raw.substr(i + 2, close - i - 2));
    if (name != "path") {
      error = "unknown name ${" + name + "}; the one name is ${path}";
      return false;
    }
    // The path is appended as it is, not through unescape, so backslashes in a directory name are
    // kept.
    out += path_;
    start = close + 1;
    i = close;
  }
  return flush(raw.size());
}

// The parser's own state changes only after every check has passed, so a rejected line leaves
// later lines judged as if it were not there. `out` may be partly filled by then.
bool session_parser::parseLine(std::string_view text, int line, session_step &out, bool &isStep,
                               std::string &error) {
  isStep = false;
  if (holdsNul(text)) {
    error = "a NUL byte; a session line is text, and texts end at a NUL";
    return false;
  }
  // Removing '\r' lets files with CRLF line ends through the control byte check below. Spaces at
  // the end of a TEXT are lost too; one that matters has to be written as an escape, \x20.
  while (!text.empty() && (isSpace(text.back()) || text.back() == '\r'))
    text.remove_suffix(1);
  skipSpace(text);
  // Only a "#" that is the first byte after the leading space makes a comment; further along it
  // belongs to the step.
  if (text.empty() || text.front() == '#')
    return true;
  // A line feed or other control byte would end or hide part of the line once written to a file.
  for (char c : text) {
    // Where char is signed, a byte of 0x80 or more would be negative, count as below 0x20 and
    // index `digits` out of range. Through unsigned char UTF-8 text passes, and 0x1B is reported
    // as "1B".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      const char digits[] = "0123456789ABCDEF";
      error = std::string("a control byte (0x") + digits[byte >> 4] + digits[byte & 15] +
              ") in the line; a text writes it as \\x" + digits[byte >> 4] + digits[byte & 15];
      return false;
    }
  }
  // Clears whatever a caller's reused step still holds, since parseFields sets only the fields its
  // form has.
  out = session_step();
  out.line = line;
  out.source.assign(text);
  std::string_view rest = text;
  const step_form *form = findForm(rest, error);
  if (form == nullptr)
    return false;
  out.kind = form->kind;
  if (!parseFields(*form, rest, out, error))
    return false;
  // Only messages are refused after a delete; host actions, views and expectations are still
  // accepted.
  if (reachesComponent(out.kind) && deleted_) {
    error = "the component is deleted; no message can reach it";
    return false;
  }
  // A raw step of type 3 counts as a request here. The type is looked at only when the last action
  // was raw, because lastRawType_ also takes the number of other steps: "numbered 3" leaves 3 in
  // it as well.
  if ((out.kind == step_kind::expect_reply || out.kind == step_kind::expect_no_reply) &&
      lastAction_ != step_kind::request && !(lastAction_ == step_kind::raw && lastRawType_ == 3)) {
    error = "expect reply and expect no-reply follow a request";
    return false;
  }
  if (isAction(out.kind)) {
    lastAction_ = out.kind;
    lastRawType_ = out.number;
  }
  if (out.kind == step_kind::remove)
    deleted_ = true;
  // With lastAction_ back at show, an "expect reply" straight after create or reload is refused
  // until a new request is made.
  if (out.kind == step_kind::create || out.kind == step_kind::reload) { // a new life begins
    deleted_ = false;
    lastAction_ = step_kind::show;
  }
  isStep = true;
  return true;
}

// Works in two passes: the first returns a one-word form or collects the second words of the forms
// that share the keyword, the second matches the next word against them. A prompt word in a
// session file is reported as unknown and is not among the suggestions.
const step_form *session_parser::findForm(std::string_view &rest, std::string &error) const {
  const auto readable = [&](const step_form &f) { return promptWords_ || !f.promptOnly; };
  const std::string_view keyword = nextWord(rest);
  std::vector<std::string_view> secondWords;
  for (const step_form &f : forms) {
    if (!readable(f) || firstWord(f) != keyword)
      continue;
    if (secondWord(f).empty())
      return &f;
    secondWords.push_back(secondWord(f));
  }
  if (secondWords.empty()) {
    error = "unknown step \"" + std::string(keyword) + "\"" + didYouMean(keyword, firstWords(promptWords_));
    return nullptr;
  }
  // "expect" is the one word that takes a second.
  const std::string_view what = nextWord(rest);
  for (const step_form &f : forms)
    if (readable(f) && firstWord(f) == keyword && secondWord(f) == what)
      return &f;
  error = "unknown expectation \"" + std::string(what) + "\"; known are " + listed(secondWords) +
          didYouMean(what, secondWords);
  return nullptr;
}

// `rest` is a copy that each nextWord shortens, so the fields have to be read in the order they
// are written.
bool session_parser::parseFields(const step_form &form, std::string_view rest, session_step &out,
                                 std::string &error) const {
  // Sets the error and returns false, so a case can return it directly. "numbered x" gives
  // "numbered needs a whole number: numbered N"; for an expectation the form is left off.
  const auto lacking = [&] {
    error = std::string(form.words) + " needs " + form.needs;
    if (form.role != step_role::expectation)
      error += ": " + formText(form);
    return false;
  };
  // Rejects leftovers instead of ignoring them: "show 1 2" fails because only one panel can be
  // named.
  const auto noMore = [&] {
    if (atLineEnd(rest))
      return true;
    error = form.role == step_role::expectation
                ? "unexpected text after " + std::string(form.words)
                : "unexpected text after the step; the form is: " + formText(form);
    return false;
  };
  switch (form.shape) {
  case step_fields::none:
    return noMore();
  case step_fields::text:
    return resolveText(restOfLine(rest), out.text, error);
  case step_fields::required_text:
    if (atLineEnd(rest))
      return lacking();
    return resolveText(restOfLine(rest), out.text, error);
  case step_fields::number: {
    long long number = 0;
    // The 32-bit limits are what make the cast to int below lossless.
    if (!parseDecimal(nextWord(rest), INT32_MIN, INT32_MAX, number))
      return lacking();
    out.number = static_cast<int>(number);
    return noMore();
  }
  case step_fields::type_and_datum: {
    long long type = 0;
    if (!parseDecimal(nextWord(rest), INT32_MIN, INT32_MAX, type))
      return lacking();
    out.number = static_cast<int>(type);
    // parseRaw takes `rest` by reference and consumes the datum, so it must run before noMore
    // looks at what is left.
    return parseRaw(rest, out, error) && noMore();
  }
  case step_fields::panel_control_text:
    out.panel.assign(nextWord(rest));
    out.control.assign(nextWord(rest));
    // Words are taken from the left, so a missing panel leaves the control empty too and one test
    // covers both.
    if (out.control.empty())
      return lacking();
    return resolveText(restOfLine(rest), out.text, error);
  case step_fields::optional_panel:
    out.panel.assign(nextWord(rest));
    return noMore();
  case step_fields::property_value:
  case step_fields::valid_property_value: {
    out.panel.assign(nextWord(rest));
    out.control.assign(nextWord(rest));
    // The first "=" ends the name and the rest of the line is the value, spaces included: "set 1
    // 11 text=a=b c" gives the name "text" and the value "a=b c". Only the value goes through
    // resolveText; the name is taken as written.
    const std::string_view assignment = restOfLine(rest);
    const std::size_t equals = assignment.find('=');
    if (out.control.empty() || equals == std::string_view::npos)
      return lacking();
    out.name.assign(assignment.substr(0, equals));
    if (form.shape == step_fields::valid_property_value && !validPropertyName(out.name)) {
      error = "invalid property name \"" + out.name + "\"";
      return false;
    }
    return resolveText(assignment.substr(equals + 1), out.text, error);
  }
  }
  return false;
}

// The datum of "raw TYPE [DATUM]" (any whole number a pointer holds, negative ones down to the least
// intptr_t) and what the type allows.
bool session_parser::parseRaw(std::string_view &rest, session_step &out, std::string &error) const {
  // No single integer type spans INTPTR_MIN to UINTPTR_MAX, so values up to 0 are tried as signed
  // and the others as unsigned. With 64-bit pointers 18446744073709551615 takes the second way and
  // ends as the same datum as -1.
  const std::string_view datum = nextWord(rest);
  long long negative = 0;
  unsigned long long positive = 0;
  if (datum.empty())
    out.datum = 0;
  else if (parseDecimal(datum, INTPTR_MIN, 0, negative))
    out.datum = static_cast<std::intptr_t>(negative);
  else if (parseUnsignedDecimal(datum, UINTPTR_MAX, positive))
    out.datum = static_cast<std::intptr_t>(static_cast<std::uintptr_t>(positive));
  else {
    error = "the datum of raw is a whole number that fits a pointer";
    return false;
  }
  if (out.number == 2) {
    error = "a control event carries a record the host builds: use event PANEL CONTROL [TEXT]";
    return false;
  }
  // "raw 3" with no datum passes, since an omitted datum was set to 0 above.
  if ((out.number == 3 || out.number == 5) && out.datum != 0) {
    error = "types 3 and 5 carry a text or a block; raw gives them only the datum 0 (null)";
    return false;
  }
  return true;
}

std::vector<session_step> parseSession(std::string_view text, const std::string &file,
                                       const std::string &path, std::vector<std::string> &errors) {
  std::vector<session_step> steps;
  // One parser serves the whole file, because the checks between lines depend on what it
  // remembers. Prompt words stay off.
  session_parser parser(path);
  text_lines lines(text);
  for (std::string_view content; lines.next(content);) {
    session_step step;
    bool isStep = false;
    std::string error;
    // Parsing goes on after a bad line so that one run reports them all. One mistake can bring a
    // second: if "request ${x}" fails as an unknown name, an "expect reply" after it may be
    // reported too, as no request was recorded.
    if (!parser.parseLine(content, lines.number(), step, isStep, error))
      errors.push_back(file + ":" + std::to_string(lines.number()) + ": " + error);
    else if (isStep)
      steps.push_back(std::move(step));
  }
  return steps;
}

} // namespace vorn_host
