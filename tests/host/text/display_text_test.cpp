#include <gtest/gtest.h>

#include "text/display_text.h"

namespace vorn_host {
namespace {

TEST(DisplayText, ValidUtf8IsShownAsItIsAndAnythingElseAsLatin1) {
  const struct {
    const char *bytes;
    bool utf8;
    const char *shown;
  } cases[] = {
      {"plain", true, "plain"},
      {"Setpoint (\xC2\xB0"
       "C)",
       true,
       "Setpoint (\xC2\xB0"
       "C)"},
      {"caf\xE9", false, "caf\xC3\xA9"}, // a Latin-1 byte alone
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", true, "\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC0\x80", false, "\xC3\x80\xC2\x80"},                         // an overlong NUL
      {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xC2\x80"},             // a surrogate
      {"\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"}, // past U+10FFFF
      {"\xE2\x82", false, "\xC3\xA2\xC2\x82"},                         // cut short
      {"\xC2\xB0\xB0", false, "\xC3\x82\xC2\xB0\xC2\xB0"}, // one bad byte makes the whole text Latin-1
  };
  for (const auto &c : cases) {
    EXPECT_EQ(isUtf8(c.bytes), c.utf8) << c.bytes;
    EXPECT_EQ(displayText(c.bytes), c.shown) << c.bytes;
    EXPECT_TRUE(isUtf8(displayText(c.bytes))) << c.bytes;
  }
}

TEST(DisplayText, ColumnsCountWhatATerminalDraws) {
  const struct {
    const char *shown;
    std::size_t columns;
  } cases[] = {
      {"", 0},
      {"Setpoint (\xC2\xB0"
       "C)",
       13},
      {"e\xCC\x81", 1},                // e and a combining acute
      {"\xE6\xB8\xA9\xE5\xBA\xA6", 4}, // two wide characters
      {"\xF0\x9F\x98\x80!", 3},        // an emoji and a mark
      {"\xFF\xFE", 2},                 // bytes that are not UTF-8: a column each
  };
  for (const auto &c : cases)
    EXPECT_EQ(displayColumns(c.shown), c.columns) << c.shown;
}

TEST(DisplayText, TypedTextKeepsTheBytesOfWhatWasNotEdited) {
  const struct {
    const char *typed, *shownFrom;
    bool ok;
    const char *bytes;
  } cases[] = {
      {"20 \xC2\xB0"
       "C",
       "", true,
       "20 \xB0"
       "C"}, // Latin-1 where it can be
      {"20 \xC2\xB0"
       "C",
       "ascii", true,
       "20 \xB0"
       "C"},
      {"20 \xC2\xB0"
       "C!",
       "20 \xC2\xB0"
       "C",
       true,
       "20 \xC2\xB0"
       "C!"},                                        // the field held UTF-8
      {"caf\xC3\xA9!", "caf\xE9", true, "caf\xE9!"}, // the field held Latin-1
      {"\xE2\x82\xAC", "\xC2\xB0", true, "\xE2\x82\xAC"},
      {"\xE2\x82\xAC", "", false, ""}, // no byte stands for it
      {"\xC3", "", false, ""},         // not UTF-8
      {"\xC3", "\xC2\xB0", false, ""},
  };
  for (const auto &c : cases) {
    std::string bytes, error;
    EXPECT_EQ(bytesFromTyped(c.typed, c.shownFrom, bytes, error), c.ok) << c.typed << " from " << c.shownFrom;
    if (c.ok)
      EXPECT_EQ(bytes, c.bytes) << c.typed;
    else
      EXPECT_FALSE(error.empty()) << c.typed;
  }
  std::string bytes, error;
  EXPECT_FALSE(bytesFromTyped(std::string("a\0b", 3), "\xC2\xB0", bytes, error));
  EXPECT_NE(error.find("NUL"), std::string::npos) << error;
}

} // namespace
} // namespace vorn_host
