/*
 * Parses a command text into views of its fields. parseCommand() finds the first word in
 * vorn_command_forms, takes the kind from the table index and runs the parser for that kind.
 * Quoted kinds first lose their frame in quotedBody(), and the rest is split at the separator. The
 * field parsers fill the output as they go and judge it last, so after a false return it may be
 * partly filled and must not be used.
 */
#include "link/command_text.h"

#include <climits>

#include "text/decimal.h"
#include "text/text_escape.h"

namespace vorn_host {

namespace {
constexpr std::string_view separator = VORN_CMD_FIELD_SEPARATOR;
constexpr std::string_view open = VORN_CMD_FIELD_OPEN;
constexpr std::string_view close = VORN_CMD_FIELD_CLOSE;

// A fixed field (id, property name): not empty and free of quotes.
bool plainField(std::string_view field) {
  // A quote inside such a field shows that the text had more separators or quotes than its form
  // allows.
  return !field.empty() && field.find('\'') == std::string_view::npos;
}

// The text between "XX '" and the final "'", or false when the text is not framed so.
bool quotedBody(std::string_view text, std::string_view &body) {
  // The command word is two bytes long. The size check comes first so that one quote cannot serve
  // as both opening and closing, and so that compare() never starts past the end.
  const std::size_t head = 2 + open.size();
  if (text.size() < head + close.size() || text.compare(2, open.size(), open) != 0 ||
      text.compare(text.size() - close.size(), close.size(), close) != 0)
    return false;
  body = text.substr(head, text.size() - head - close.size());
  return true;
}

// Splits off the last field of `body`: `body` keeps what stands before the last separator.
bool takeLast(std::string_view &body, std::string_view &field) {
  // From "a' 'b' 'c" this takes "c" and leaves "a' 'b". The field must be cut before `body` is
  // shortened, as it is a piece of it.
  const std::size_t at = body.rfind(separator);
  if (at == std::string_view::npos)
    return false;
  field = body.substr(at + separator.size());
  body = body.substr(0, at);
  return true;
}

// The limits passed are those of int, so the cast below cannot change the value.
bool parseNumber(std::string_view digits, int &out) {
  long long value = 0;
  if (!parseDecimal(digits, INT_MIN, INT_MAX, value))
    return false;
  out = static_cast<int>(value);
  return true;
}

// For "p1' 'f.vorn_ui' 'x' 'y" the panel is p1, the file f.vorn_ui and the extra "x' 'y": only the
// first two separators split.
bool parsePanelShow(std::string_view body, host_command &out) {
  const std::size_t idEnd = body.find(separator);
  if (idEnd == std::string_view::npos)
    return false;
  out.panel = body.substr(0, idEnd);
  std::string_view rest = body.substr(idEnd + separator.size());
  const std::size_t fileEnd = rest.find(separator);
  out.file = rest.substr(0, fileEnd);
  out.extra =
      fileEnd == std::string_view::npos ? std::string_view() : rest.substr(fileEnd + separator.size());
  // An extra is sent only when it is not empty.
  return plainField(out.panel) && !out.file.empty() &&
         (fileEnd == std::string_view::npos || !out.extra.empty());
}

// For "text=it's' 'p1' 'c7" the control c7 and the panel p1 come off the right, leaving
// "text=it's". The first '=' ends the property, so "a=b=c" has the value "b=c"; the value may also
// be empty.
bool parseTextPut(std::string_view body, host_command &out) {
  if (!takeLast(body, out.control) || !takeLast(body, out.panel))
    return false;
  const std::size_t equals = body.find('=');
  if (equals == std::string_view::npos)
    return false;
  out.property = body.substr(0, equals);
  out.value = body.substr(equals + 1);
  return plainField(out.panel) && plainField(out.control) && plainField(out.property);
}

bool parseTextGet(std::string_view body, host_command &out) {
  if (!takeLast(body, out.property) || !takeLast(body, out.control))
    return false;
  // What is left is the panel; a surplus field would leave a separator in it, whose quotes
  // plainField() refuses.
  out.panel = body;
  return plainField(out.panel) && plainField(out.control) && plainField(out.property);
}

bool parseControlList(std::string_view body, host_command &out) {
  if (!takeLast(body, out.pattern))
    return false;
  out.panel = body;
  return plainField(out.panel) && out.pattern.find('\'') == std::string_view::npos;
}

} // namespace

// The enum value is the table index, so both must keep the same order.
const char *commandWord(command_kind kind) { return vorn_command_forms[static_cast<int>(kind)].word; }

bool parseCommand(std::string_view text, host_command &out, std::string &error) {
  // Clears fields from an earlier parse, since each kind sets only its own.
  out = host_command();
  // Without a space find() gives npos, and the whole text is the word.
  const std::string_view word = text.substr(0, text.find(' '));
  const vorn_command_form *form = nullptr;
  for (int c = 0; c < vorn_command_count; ++c)
    if (word == vorn_command_forms[c].word) {
      form = &vorn_command_forms[c];
      out.kind = static_cast<command_kind>(c);
    }
  if (form == nullptr) {
    // Quoted with escapes: the word is the component's bytes, and the reason goes on one line.
    error = "unknown command " + quote(word);
    return false;
  }
  bool ok = false;
  std::string_view body;
  switch (out.kind) {
  case command_kind::send_as:
    // The word has matched already, so the length alone rules out trailing bytes: "AS " has three
    // and is refused.
    ok = text.size() == 2;
    break;
  case command_kind::send_et:
    // The size test guards text[2] and demands at least one character after the space: "ET 12"
    // gives 12, "ET " is refused.
    ok = text.size() > 3 && text[2] == ' ' && parseNumber(text.substr(3), out.number);
    break;
  case command_kind::panel_show:
    ok = quotedBody(text, body) && parsePanelShow(body, out);
    break;
  case command_kind::text_put:
    ok = quotedBody(text, body) && parseTextPut(body, out);
    break;
  case command_kind::text_get:
    ok = quotedBody(text, body) && parseTextGet(body, out);
    break;
  case command_kind::control_list:
    ok = quotedBody(text, body) && parseControlList(body, out);
    break;
  }
  if (!ok)
    error = "malformed " + std::string(form->word) + " command; expected " + form->word + " " + form->fields;
  return ok;
}

} // namespace vorn_host
