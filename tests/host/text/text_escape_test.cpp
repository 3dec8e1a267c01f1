/*
 * Checks that unescape turns backslash sequences into the bytes they stand for and refuses unknown
 * or cut ones with an error, and that quote writes text which unescape reads back once the outer
 * quotes are off.
 */
#include <gtest/gtest.h>

#include "text/text_escape.h"

namespace vorn_host {
namespace {

TEST(TextEscape, UnescapesTheKnownSequences) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"plain", "plain"},     {"a\\nb", "a\nb"},    {"\\t", "\t"},   {"\\\\", "\\"},
      {"\\\"q\\\"", "\"q\""}, {"\\x41\\x7e", "A~"}, {"\\x0a", "\n"}, {"", ""},
  };
  for (const auto &c : cases) {
    std::string out, error;
    EXPECT_TRUE(unescape(c.in, out, error)) << c.in << ": " << error;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(TextEscape, RejectsUnknownAndCutSequences) {
  // In turn: a lone backslash at the end, an unknown letter, one hex digit where two are needed, a
  // non-hex digit, an unknown \d, and \x00, refused although well formed.
  for (const char *bad : {"a\\", "\\q", "\\x4", "\\xg1", "C:\\dir", "a\\x00b"}) {
    std::string out, error;
    EXPECT_FALSE(unescape(bad, out, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(TextEscape, QuoteReadsBackThroughUnescape) {
  const std::string texts[] = {"",         "it's", "a\"b\\c", "line\nline\ttab", std::string("\x01\x7f", 2),
                               "\xe9t\xe9"};
  for (const std::string &t : texts) {
    const std::string q = quote(t);
    // Stops the test here, since q.size() - 2 below would wrap around for a shorter text.
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(q.front(), '"');
    EXPECT_EQ(q.back(), '"');
    std::string back, error;
    ASSERT_TRUE(unescape(q.substr(1, q.size() - 2), back, error)) << q << ": " << error;
    EXPECT_EQ(back, t);
  }
}

TEST(TextEscape, ShownTextsAreQuotedOrNull) {
  EXPECT_EQ(shown(std::string("a\"b")), "\"a\\\"b\"");
  EXPECT_EQ(shown(std::nullopt), "null");
}

} // namespace
} // namespace vorn_host
