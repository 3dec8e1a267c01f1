#include "link/command_text.h"

#include <climits>

#include "text/decimal.h"

namespace vorn_host {

namespace {
constexpr std::string_view separator = "' '";

// A fixed field (id, property name): not empty and free of quotes.
bool plainField(std::string_view field) {
  return !field.empty() && field.find('\'') == std::string_view::npos;
}

// The text between "XX '" and the final "'", or false when the text is not framed so.
bool quotedBody(std::string_view text, std::string_view &body) {
  if (text.size() < 5 || text.compare(2, 2, " '") != 0 || text.back() != '\'')
    return false;
  body = text.substr(4, text.size() - 5);
  return true;
}

// Splits off the last field of `body`: `body` keeps what stands before the last separator.
bool takeLast(std::string_view &body, std::string_view &field) {
  const std::size_t at = body.rfind(separator);
  if (at == std::string_view::npos)
    return false;
  field = body.substr(at + separator.size());
  body = body.substr(0, at);
  return true;
}

bool parseNumber(std::string_view digits, int &out) {
  long long value = 0;
  if (!parseDecimal(digits, INT_MIN, INT_MAX, value))
    return false;
  out = static_cast<int>(value);
  return true;
}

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
  out.panel = body;
  return plainField(out.panel) && plainField(out.control) && plainField(out.property);
}

bool parseControlList(std::string_view body, host_command &out) {
  if (!takeLast(body, out.pattern))
    return false;
  out.panel = body;
  return plainField(out.panel) && out.pattern.find('\'') == std::string_view::npos;
}

struct command_form {
  std::string_view word;
  command_kind kind;
  const char *shape; // for the error message
};

const command_form forms[] = {
    {"PS", command_kind::panel_show, "PS 'panel' 'file' with an optional 'extra'"},
    {"TP", command_kind::text_put, "TP 'property=value' 'panel' 'control'"},
    {"TG", command_kind::text_get, "TG 'panel' 'control' 'property'"},
    {"XI", command_kind::control_list, "XI 'panel' 'pattern'"},
    {"ET", command_kind::send_et, "ET and a decimal number"},
    {"AS", command_kind::send_as, "AS alone"},
};
} // namespace

bool parseCommand(std::string_view text, host_command &out, std::string &error) {
  out = host_command();
  const std::string_view word = text.substr(0, text.find(' '));
  const command_form *form = nullptr;
  for (const command_form &f : forms)
    if (word == f.word)
      form = &f;
  if (form == nullptr) {
    error = "unknown command \"" + std::string(word) + "\"";
    return false;
  }
  out.kind = form->kind;
  bool ok = false;
  std::string_view body;
  switch (form->kind) {
  case command_kind::send_as:
    ok = text.size() == 2;
    break;
  case command_kind::send_et:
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
    error = "malformed " + std::string(form->word) + " command; expected " + form->shape;
  return ok;
}

} // namespace vorn_host
