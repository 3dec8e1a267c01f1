/*
 * Scans a line by cutting what was read off the front of the caller's view, so successive calls
 * take its fields from left to right.
 */
#include "text/words.h"

namespace vorn_host {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

void skipSpace(std::string_view &s) {
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
}

std::string_view takeWord(std::string_view &s) {
  std::size_t n = 0;
  while (n < s.size() && !isSpace(s[n]))
    ++n;
  const std::string_view word = s.substr(0, n);
  s.remove_prefix(n);
  return word;
}

std::string_view nextWord(std::string_view &s) {
  skipSpace(s);
  return takeWord(s);
}

// Spaces at the end of the text are kept.
std::string_view restOfLine(std::string_view &s) {
  skipSpace(s);
  const std::string_view text = s;
  s = std::string_view();
  return text;
}

// s is a copy, so the caller's position does not move.
bool atLineEnd(std::string_view s) {
  skipSpace(s);
  return s.empty();
}

} // namespace vorn_host
