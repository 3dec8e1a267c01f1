/*
 * Decides how 8-bit text is shown to a person and turns edited text back into bytes. The choice is
 * made for a text as a whole: a single malformed sequence makes each byte its own character.
 * bytesFromTyped repeats the test on the original text, so that the way back matches the way it
 * was shown.
 */
#include "text/display_text.h"

#include "text/json_text.h"
#include "text/utf8.h"

namespace vorn_host {

namespace {
// Without the cast, a signed char would never compare as 0x80 or more.
bool holdsHighByte(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80)
      return true;
  return false;
}

// Both ends belong to the range.
struct range {
  char32_t first, last;
};

bool within(char32_t cp, const range *ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (cp >= ranges[i].first && cp <= ranges[i].last)
      return true;
  return false;
}

// The commonest zero-width characters: combining marks of the main blocks, joiners, variation selectors.
const range zeroWidth[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                           {0x064B, 0x065F}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF},
                           {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F},
                           {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}};
// East Asian wide and full-width characters, and emoji.
const range wide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},  {0x3400, 0x4DBF},
                      {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},  {0xF900, 0xFAFF},
                      {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},  {0x1F300, 0x1F64F},
                      {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
} // namespace

bool isUtf8(std::string_view bytes) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = decodeUtf8(bytes, i, cp);
    if (n == 0)
      return false;
    i += n;
  }
  return true;
}

std::string displayText(std::string_view bytes) {
  // The bytes C3 A9 are valid and stay one character, é; a lone E9 is malformed, so utf8Text
  // widens it to C3 A9.
  return isUtf8(bytes) ? std::string(bytes) : utf8Text(bytes);
}

std::size_t displayColumns(std::string_view shown) {
  std::size_t columns = 0;
  char32_t cp;
  for (std::size_t i = 0; i < shown.size();) {
    std::size_t n = decodeUtf8(shown, i, cp);
    if (n == 0) { // not UTF-8 after all: a byte a column, as displayText would show it
      ++columns, ++i;
      continue;
    }
    i += n;
    // Tested before width, so an e followed by U+0301 takes one column in all, while U+4E00 takes
    // two.
    if (within(cp, zeroWidth, sizeof zeroWidth / sizeof *zeroWidth))
      continue;
    columns += within(cp, wide, sizeof wide / sizeof *wide) ? 2 : 1;
  }
  return columns;
}

bool bytesFromTyped(std::string_view typed, std::string_view shownFrom, std::string &bytes,
                    std::string &error) {
  if (!isUtf8(typed)) {
    error = "the text is not valid UTF-8";
    return false;
  }
  // Checked here because the UTF-8 branch below copies the text without going through
  // bytesFromUtf8, which has its own NUL test.
  if (typed.find('\0') != std::string_view::npos) {
    error = "the text holds a NUL, which cannot cross to the component";
    return false;
  }
  // A pure ASCII original says nothing about its encoding, so it takes the Latin-1 path: a typed é
  // becomes the byte E9 there, but C3 A9 here.
  if (holdsHighByte(shownFrom) && isUtf8(shownFrom)) {
    bytes.assign(typed); // the person edited a UTF-8 text: it stays UTF-8
    return true;
  }
  return bytesFromUtf8(typed, bytes, error);
}

} // namespace vorn_host
