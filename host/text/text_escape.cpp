/*
 * Converts between raw bytes and their escaped form. quote adds the surrounding quotes but
 * unescape does not strip them, so a caller passes it only what lies between. A NUL does not make
 * the round trip: quote writes it as \x00, which unescape refuses.
 */
#include "text/text_escape.h"

#include <cstdio>

namespace vorn_host {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}
} // namespace

bool unescape(std::string_view text, std::string &out, std::string &error) {
  // On an error, out holds the part resolved before it.
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) {
      error = "a backslash ends the text; write \\\\ for a backslash";
      return false;
    }
    switch (text[i]) {
    case 'n':
      out += '\n';
      break;
    case 't':
      out += '\t';
      break;
    case '\\':
    case '"':
      out += text[i];
      break;
    case 'x': {
      // The bound covers both digits, so a cut-off \x4 gives -1 instead of reading past the end.
      // For \x41 the digits are 4 and 1, giving 65, the letter A.
      const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        error = "\\x needs two hexadecimal digits";
        return false;
      }
      if (high == 0 && low == 0) {
        error = "\\x00: texts end at a NUL byte, so none can hold one";
        return false;
      }
      out += static_cast<char>(high * 16 + low);
      // Leaves i on the second digit; the loop's own step moves past it.
      i += 2;
      break;
    }
    default:
      error = std::string("unknown escape \\") + text[i] + "; known are \\n \\t \\\\ \\\" \\xHH";
      return false;
    }
  }
  return true;
}

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char code[8];
      // Two digits are always written, as unescape requires, so a hex digit following in the text
      // is not taken for part of the escape.
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string shown(const std::optional<std::string> &text) { return text ? quote(*text) : "null"; }

} // namespace vorn_host
