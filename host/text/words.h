// The word scanner of the host's line formats (session and layout files): words are separated by
// runs of spaces and tabs; a line's last field may be the rest of it.
#ifndef VORN_HOST_WORDS_H
#define VORN_HOST_WORDS_H

#include <string_view>

namespace vorn_host {

bool isSpace(char c); // a space or a tab

// Drops the spaces and tabs at the front of `s`.
void skipSpace(std::string_view &s);

// The word at the front of `s` (empty when `s` starts with a space or is empty); leaves `s` after it.
std::string_view takeWord(std::string_view &s);

// The next word of `s` after any spaces; empty at the end of the line.
std::string_view nextWord(std::string_view &s);

// What is left of `s` after any spaces: a line's free text. Leaves `s` empty.
std::string_view restOfLine(std::string_view &s);

// True when only spaces are left.
bool atLineEnd(std::string_view s);

} // namespace vorn_host

#endif
