/*
 * Carries arbitrary bytes through JSON by widening each to the character of the same number, and
 * narrows them again on the way back. The widening has to come before dump, which by default
 * throws on a string that is not valid UTF-8.
 */
#include "text/json_text.h"

#include "text/utf8.h"

namespace vorn_host {

std::string utf8Text(std::string_view bytes) {
  std::string utf8;
  // A lower bound only: bytes from 0x80 up take two each.
  utf8.reserve(bytes.size());
  for (char c : bytes)
    appendUtf8(utf8, static_cast<unsigned char>(c));
  return utf8;
}

bool bytesFromUtf8(std::string_view text, std::string &bytes, std::string &error) {
  // After a failure, bytes keeps what was converted before the bad character.
  bytes.clear();
  char32_t cp = 0;
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
    n = decodeUtf8(text, i, cp);
    if (n == 0) {
      error = "the text is not valid UTF-8";
      return false;
    }
    if (cp == 0) {
      error = "the text holds a NUL, which cannot cross to the component";
      return false;
    }
    if (cp > 0xFF) {
      error = "the text holds a character above U+00FF; texts are 8-bit";
      return false;
    }
    bytes += static_cast<char>(cp);
  }
  return true;
}

json_object jsonText(std::string_view bytes) { return json_object(utf8Text(bytes)); }

json_object jsonTextOrNull(const std::optional<std::string> &bytes) {
  return bytes ? jsonText(*bytes) : json_object(nullptr);
}

// The -1 turns off line breaks and indentation; true escapes everything outside ASCII.
std::string jsonDump(const json_object &value) { return value.dump(-1, ' ', true); }

std::string jsonString(std::string_view bytes) { return jsonDump(jsonText(bytes)); }

} // namespace vorn_host
