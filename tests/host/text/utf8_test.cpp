// The one UTF-8 decoder: what it accepts, what it refuses and where, and that it reads back what the
// encoder writes at every length's bounds.
#include <string>

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace vorn_host {
namespace {

TEST(Utf8, DecodesWellFormedCharactersAndRefusesEveryMalformedForm) {
  const struct {
    std::string bytes;
    std::size_t length; // 0: malformed at the start
    char32_t cp;
  } cases[] = {
      {"A", 1, 0x41},
      {std::string("\0", 1), 1, 0},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\x80", 0, 0},             // a continuation byte alone
      {"\xC0\xAF", 0, 0},         // overlong two bytes
      {"\xE0\x80\xAF", 0, 0},     // overlong three bytes
      {"\xF0\x80\x80\xAF", 0, 0}, // overlong four bytes
      {"\xED\xA0\x80", 0, 0},     // a surrogate
      {"\xF4\x90\x80\x80", 0, 0}, // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0}, // no such lead byte
      {"\xE2\x82", 0, 0},         // cut short
      {"\xC3\x28", 0, 0},         // no continuation byte
      {"\xFF", 0, 0},
  };
  for (const auto &c : cases) {
    char32_t cp = 0xFFFFFFFF;
    EXPECT_EQ(decodeUtf8(c.bytes, 0, cp), c.length) << testing::PrintToString(c.bytes);
    if (c.length != 0) {
      EXPECT_EQ(cp, c.cp) << testing::PrintToString(c.bytes);
    }
  }
  // Decoded where asked, not from the start: the character after a valid one, and a cut at the end.
  char32_t cp = 0;
  EXPECT_EQ(decodeUtf8("a\xC3\xA9", 1, cp), 2u);
  EXPECT_EQ(cp, 0xE9u);
  EXPECT_EQ(decodeUtf8("\xC3\xA9\xC3", 2, cp), 0u);
}

TEST(Utf8, ReadsBackWhatItWritesAtEveryLengthsBounds) {
  for (char32_t cp :
       {0x0u, 0x7Fu, 0x80u, 0xFFu, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes = "x";
    appendUtf8(bytes, cp);
    const std::size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(bytes.size(), 1 + expected) << std::hex << cp;
    char32_t back = 0xFFFFFFFF;
    EXPECT_EQ(decodeUtf8(bytes, 1, back), expected) << std::hex << cp;
    EXPECT_EQ(back, cp);
  }
}

} // namespace
} // namespace vorn_host
