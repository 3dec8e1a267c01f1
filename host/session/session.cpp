#include "session/session.h"

#include <cstdint>

#include "panel/layout_file.h"
#include "text/decimal.h"
#include "text/text_escape.h"

namespace vorn_host {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t'; }

void skipSpace(std::string_view &s) {
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
}

// The next word of `rest` (runs of spaces separate words); empty at the end of the line.
std::string_view word(std::string_view &rest) {
  skipSpace(rest);
  std::size_t n = 0;
  while (n < rest.size() && !isSpace(rest[n]))
    ++n;
  std::string_view w = rest.substr(0, n);
  rest.remove_prefix(n);
  return w;
}

// What is left of the line after its fields: the free text.
std::string_view remainder(std::string_view &rest) {
  skipSpace(rest);
  std::string_view text = rest;
  rest = std::string_view();
  return text;
}

bool atEnd(std::string_view rest) {
  skipSpace(rest);
  return rest.empty();
}

bool isAction(step_kind kind) {
  return kind == step_kind::event || kind == step_kind::request || kind == step_kind::numbered ||
         kind == step_kind::raw || kind == step_kind::set || kind == step_kind::remove;
}

bool reachesComponent(step_kind kind) {
  return kind == step_kind::event || kind == step_kind::request || kind == step_kind::numbered ||
         kind == step_kind::raw;
}
} // namespace

bool isExpectation(step_kind kind) {
  return kind == step_kind::expect_sent || kind == step_kind::expect_nothing_else ||
         kind == step_kind::expect_reply || kind == step_kind::expect_no_reply ||
         kind == step_kind::expect_property;
}

bool session_parser::resolveText(std::string_view raw, std::string &out, std::string &error) const {
  std::string text;
  if (!unescape(raw, text, error))
    return false;
  // ${path} is the component's directory; "${" always begins a name.
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = text.find("${", i);
    out.append(text, i, at == std::string::npos ? std::string::npos : at - i);
    if (at == std::string::npos)
      break;
    const std::size_t close = text.find('}', at);
    if (close == std::string::npos) {
      error = "\"${\" is not closed; the one name is ${path}";
      return false;
    }
    const std::string name = text.substr(at + 2, close - at - 2);
    if (name != "path") {
      error = "unknown name ${" + name + "}; the one name is ${path}";
      return false;
    }
    out += path_;
    i = close + 1;
  }
  return true;
}

bool session_parser::parseLine(std::string_view text, int line, session_step &out, bool &isStep,
                               std::string &error) {
  isStep = false;
  while (!text.empty() && (isSpace(text.back()) || text.back() == '\r'))
    text.remove_suffix(1);
  skipSpace(text);
  if (text.empty() || text.front() == '#')
    return true;
  out = session_step();
  out.line = line;
  out.source.assign(text);
  std::string_view rest = text;
  const std::string_view keyword = word(rest);
  if (!parseStep(keyword, rest, out, error))
    return false;
  if (reachesComponent(out.kind) && deleted_) {
    error = "the component is deleted; no message can reach it";
    return false;
  }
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
  isStep = true;
  return true;
}

bool session_parser::parseStep(std::string_view keyword, std::string_view rest, session_step &out,
                               std::string &error) {
  const auto noMore = [&](const char *form) {
    if (atEnd(rest))
      return true;
    error = std::string("unexpected text after the step; the form is: ") + form;
    return false;
  };
  long long number = 0;
  if (keyword == "event") {
    out.kind = step_kind::event;
    out.panel.assign(word(rest));
    out.control.assign(word(rest));
    if (out.control.empty()) {
      error = "event needs a panel and a control: event PANEL CONTROL [TEXT]";
      return false;
    }
    return resolveText(remainder(rest), out.text, error);
  }
  if (keyword == "request") {
    out.kind = step_kind::request;
    return resolveText(remainder(rest), out.text, error);
  }
  if (keyword == "numbered") {
    out.kind = step_kind::numbered;
    if (!parseDecimal(word(rest), INT32_MIN, INT32_MAX, number)) {
      error = "numbered needs a whole number: numbered N";
      return false;
    }
    out.number = static_cast<int>(number);
    return noMore("numbered N");
  }
  if (keyword == "raw") {
    out.kind = step_kind::raw;
    if (!parseDecimal(word(rest), INT32_MIN, INT32_MAX, number)) {
      error = "raw needs a message type: raw TYPE [DATUM]";
      return false;
    }
    out.number = static_cast<int>(number);
    const std::string_view datum = word(rest);
    if (!datum.empty() && !parseDecimal(datum, INTPTR_MIN, INTPTR_MAX, number)) {
      error = "the datum of raw is a whole number that fits a pointer";
      return false;
    }
    out.datum = datum.empty() ? 0 : static_cast<std::intptr_t>(number);
    if (out.number == 2) {
      error = "a control event carries a record the host builds: use event PANEL CONTROL [TEXT]";
      return false;
    }
    if ((out.number == 3 || out.number == 5) && out.datum != 0) {
      error = "types 3 and 5 carry a text or a block; raw gives them only the datum 0 (null)";
      return false;
    }
    return noMore("raw TYPE [DATUM]");
  }
  if (keyword == "delete") {
    out.kind = step_kind::remove;
    return noMore("delete");
  }
  if (keyword == "show") {
    out.kind = step_kind::show;
    out.panel.assign(word(rest));
    return noMore("show [PANEL]");
  }
  if (keyword == "expect")
    return parseExpect(rest, out, error);
  if (keyword != "set") {
    error = "unknown step \"" + std::string(keyword) + "\"";
    return false;
  }
  out.kind = step_kind::set;
  out.panel.assign(word(rest));
  out.control.assign(word(rest));
  const std::string_view assignment = remainder(rest);
  const std::size_t equals = assignment.find('=');
  if (out.control.empty() || equals == std::string_view::npos) {
    error = "set needs a panel, a control and a property: set PANEL CONTROL NAME=VALUE";
    return false;
  }
  out.name.assign(assignment.substr(0, equals));
  if (!validPropertyName(out.name)) {
    error = "invalid property name \"" + out.name + "\"";
    return false;
  }
  return resolveText(assignment.substr(equals + 1), out.text, error);
}

bool session_parser::parseExpect(std::string_view rest, session_step &out, std::string &error) {
  const std::string_view what = word(rest);
  if (what == "sent") {
    out.kind = step_kind::expect_sent;
    if (atEnd(rest)) {
      error = "expect sent needs the command text; for none, write expect nothing-else";
      return false;
    }
    return resolveText(remainder(rest), out.text, error);
  }
  if (what == "reply") {
    out.kind = step_kind::expect_reply;
    return resolveText(remainder(rest), out.text, error);
  }
  if (what == "nothing-else" || what == "no-reply") {
    out.kind = what == "no-reply" ? step_kind::expect_no_reply : step_kind::expect_nothing_else;
    if (atEnd(rest))
      return true;
    error = "unexpected text after expect " + std::string(what);
    return false;
  }
  if (what == "property") {
    out.kind = step_kind::expect_property;
    out.panel.assign(word(rest));
    out.control.assign(word(rest));
    const std::string_view assignment = remainder(rest);
    const std::size_t equals = assignment.find('=');
    if (out.control.empty() || equals == std::string_view::npos) {
      error = "expect property needs a panel, a control and NAME=VALUE";
      return false;
    }
    out.name.assign(assignment.substr(0, equals));
    return resolveText(assignment.substr(equals + 1), out.text, error);
  }
  error = "unknown expectation \"" + std::string(what) +
          "\"; known are sent, nothing-else, reply, no-reply and property";
  return false;
}

std::vector<session_step> parseSession(std::string_view text, const std::string &file,
                                       const std::string &path, std::vector<std::string> &errors) {
  std::vector<session_step> steps;
  session_parser parser(path);
  int line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    const std::string_view content = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    session_step step;
    bool isStep = false;
    std::string error;
    if (!parser.parseLine(content, line, step, isStep, error))
      errors.push_back(file + ":" + std::to_string(line) + ": " + error);
    else if (isStep)
      steps.push_back(std::move(step));
  }
  return steps;
}

} // namespace vorn_host
