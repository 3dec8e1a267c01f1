// 8-bit texts to and from JSON: every byte but NUL survives the round trip, and whatever the bytes,
// the JSON is valid.
#include <string>

#include <gtest/gtest.h>

#include "text/json_text.h"

namespace vorn_host {
namespace {

using nlohmann::json;

TEST(JsonText, EveryByteButNulRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    all += static_cast<char>(b);
  const std::string utf8 = utf8Text(all);
  EXPECT_EQ(utf8.size(), 127u + 2 * 128u);
  EXPECT_EQ(json(utf8).dump().empty(), false); // valid UTF-8: nlohmann would throw otherwise
  std::string back, error;
  ASSERT_TRUE(bytesFromUtf8(utf8, back, error)) << error;
  EXPECT_EQ(back, all);
}

TEST(JsonText, RefusesWhatNoByteStandsFor) {
  const struct {
    std::string text;
    const char *reason;
  } cases[] = {
      {std::string("a\0b", 3), "NUL"},  {"\xC4\x80", "above U+00FF"},    // U+0100
      {"\xE2\x82\xAC", "above U+00FF"},                                  // the euro sign
      {"\xC3", "not valid UTF-8"},                                       // cut short
      {"\xFF", "not valid UTF-8"},      {"\xC3\x28", "not valid UTF-8"}, // no continuation byte
  };
  for (const auto &c : cases) {
    std::string out, error;
    EXPECT_FALSE(bytesFromUtf8(c.text, out, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(JsonText, JsonStringsAreValidJsonForAnyByte) {
  EXPECT_EQ(jsonString("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
  EXPECT_EQ(jsonString(std::string("\x01", 1)), "\"\\u0001\"");
  // 8-bit texts are not UTF-8: each high byte becomes its own code point.
  EXPECT_EQ(jsonString("\xe9"), "\"\\u00e9\"");
  // Every byte reads back as the character of its number.
  std::string every;
  for (int byte = 1; byte < 256; ++byte)
    every += static_cast<char>(byte);
  const std::string back = json_object::parse(jsonString(every)).get<std::string>();
  EXPECT_EQ(back, jsonText(every).get<std::string>());
  EXPECT_EQ(json_object::parse(jsonString(std::string("a\0b", 3))), jsonText(std::string("a\0b", 3)));
}

} // namespace
} // namespace vorn_host
