#include "session/session_format.h"

#include "text/text_escape.h"

namespace vorn_host {

namespace {
// quote() without its quotes.
std::string escaped(std::string_view text) {
  const std::string quoted = quote(text);
  return quoted.substr(1, quoted.size() - 2);
}

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// A field the parser reads as one word: not empty, no space, tab or control byte.
bool isWordField(const std::string &s) {
  if (s.empty())
    return false;
  for (char c : s)
    if (c == ' ' || isControl(c))
      return false;
  return true;
}

bool wordField(const char *what, const std::string &value, std::string &line, std::string &error) {
  if (!isWordField(value)) {
    error = std::string("the ") + what + " " + quote(value) + " is not one word of printable bytes";
    return false;
  }
  line += ' ';
  line += value;
  return true;
}
} // namespace

std::string sessionText(std::string_view text, std::string_view path) {
  std::string out;
  for (;;) {
    const std::size_t at = path.empty() ? std::string_view::npos : text.find(path);
    const std::string piece = escaped(text.substr(0, at));
    // "${" begins a name in a session line: one that is only text is written "\${".
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (piece.compare(i, 2, "${") == 0)
        out += '\\';
      out += piece[i];
    }
    if (at == std::string_view::npos)
      break;
    out += "${path}";
    text.remove_prefix(at + path.size());
  }
  // The parser drops spaces around the rest of a line: spaces that count are written as \x20.
  if (!out.empty() && out.front() == ' ')
    out.replace(0, 1, "\\x20");
  if (!out.empty() && out.back() == ' ')
    out.replace(out.size() - 1, 1, "\\x20");
  return out;
}

bool formatStep(const session_step &step, std::string_view path, std::string &line, std::string &error) {
  const step_form &form = stepForm(step.kind);
  line = form.words;
  const auto text = [&] {
    if (!step.text.empty())
      line += ' ' + sessionText(step.text, path);
    return true;
  };
  switch (form.shape) {
  case step_fields::none:
    return true;
  case step_fields::text:
    return text();
  case step_fields::required_text:
    if (step.text.empty()) {
      error = std::string("an empty text cannot be written as ") + form.words;
      return false;
    }
    return text();
  case step_fields::number:
    line += ' ' + std::to_string(step.number);
    return true;
  case step_fields::type_and_datum:
    line += ' ' + std::to_string(step.number);
    if (step.datum != 0)
      line += ' ' + std::to_string(static_cast<long long>(step.datum));
    return true;
  case step_fields::panel_control_text:
    return wordField("panel", step.panel, line, error) && wordField("control", step.control, line, error) &&
           text();
  case step_fields::optional_panel:
    return step.panel.empty() || wordField("panel", step.panel, line, error);
  case step_fields::property_value:
  case step_fields::valid_property_value:
    if (!wordField("panel", step.panel, line, error) || !wordField("control", step.control, line, error))
      return false;
    // The name is the line up to the first "=", as written: no "=", no control byte but a tab, no
    // space first.
    for (char c : step.name)
      if (c == '=' || (isControl(c) && c != '\t')) {
        error = "the property name " + quote(step.name) + " holds \"=\" or a control byte";
        return false;
      }
    if (!step.name.empty() && (step.name.front() == ' ' || step.name.front() == '\t')) {
      error = "the property name " + quote(step.name) + " begins with a space";
      return false;
    }
    line += ' ' + step.name + '=';
    if (!step.text.empty())
      line += sessionText(step.text, path);
    return true;
  }
  error = "a step of unknown form";
  return false;
}

std::string sessionComment(std::string_view text) { return "# " + escaped(text); }

} // namespace vorn_host
