/*
 * Pins down how the script_message constructor splits a text into a command, dot-separated parts
 * and a value. The first '=' ends the splitting, so later dots and equals signs belong to the
 * value, and the 32nd dot ends it too. The command and a found value point into the record's own
 * buffer, while absent fields share script_message_empty. That is why some checks compare pointers
 * and others compare text.
 */
#include "script_message.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Measured as a C string, the buffer ends where the command does, so the 4096 extra bytes let a
// value further on count as inside. In "myParam=abc" the measured length is 7 and the value lies
// beyond it.
bool inBuffer(const script_message &m, const char *p) {
  return m.buffer != nullptr && p >= m.buffer && p <= m.buffer + std::string(m.buffer).size() + 4096;
}

struct Expected {
  const char *text;
  std::string command;
  std::vector<std::string> sub;
  // Tells "name=" from "name": the value reads as empty in both, but only the first has one.
  bool hasValue;
  std::string value;
};

TEST(ScriptMessage, ParsesCommandPartsAndValue) {
  const Expected cases[] = {
      {"instance", "instance", {}, false, ""},
      {"a.b.c", "a", {"b", "c"}, false, ""},
      {"myParam=abc", "myParam", {}, true, "abc"},
      {"cmd.part=v.a=l", "cmd", {"part"}, true, "v.a=l"},
      {"=rest.of=it", "", {}, true, "rest.of=it"},
      {".x.y", "", {"x", "y"}, false, ""},
      {"x..", "x", {"", ""}, false, ""},
      {"x.", "x", {""}, false, ""},
      {"=", "", {}, true, ""},
      {"name=", "name", {}, true, ""},
  };
  for (const Expected &e : cases) {
    script_message m(e.text);
    ASSERT_NE(m.buffer, nullptr) << e.text;
    EXPECT_EQ(m.command, std::string(e.command)) << e.text;
    // Must stop on a mismatch, because the loop below indexes by the expected count.
    ASSERT_EQ(m.subCount, static_cast<int32_t>(e.sub.size())) << e.text;
    for (size_t i = 0; i < e.sub.size(); ++i)
      EXPECT_EQ(m.sub[i], e.sub[i]) << e.text << " part " << i;
    // Unused slots hold the shared empty text, not null, so a reader may use them without checking
    // subCount.
    for (int i = m.subCount; i < script_message_max_sub; ++i)
      EXPECT_EQ(m.sub[i], script_message_empty) << e.text;
    EXPECT_EQ(m.hasValue, e.hasValue) << e.text;
    EXPECT_EQ(m.value, e.value) << e.text;
    EXPECT_EQ(m.command, m.buffer) << "the command always starts the buffer: " << e.text;
    if (e.hasValue)
      EXPECT_TRUE(inBuffer(m, m.value)) << "a found value points into the buffer: " << e.text;
    else
      EXPECT_EQ(m.value, script_message_empty) << e.text;
  }
}

// Neither input gets a buffer, yet the text fields still point at a readable empty string.
TEST(ScriptMessage, NullAndEmptyGiveTheAllEmptyRecord) {
  for (const char *text : {static_cast<const char *>(nullptr), ""}) {
    script_message m(text);
    EXPECT_EQ(m.buffer, nullptr);
    EXPECT_EQ(m.command, script_message_empty);
    EXPECT_EQ(m.value, script_message_empty);
    for (const char *part : m.sub)
      EXPECT_EQ(part, script_message_empty);
    EXPECT_EQ(m.subCount, 0);
    EXPECT_FALSE(m.hasValue);
  }
}

TEST(ScriptMessage, TrailingEqualsValueIsTheEndOfTheBuffer) {
  script_message m("text=");
  EXPECT_NE(m.value, script_message_empty);
  // The five characters of "text=" put the value at offset 5, on the terminator: empty, but not
  // the shared empty text.
  EXPECT_EQ(m.value, m.buffer + 5);
  EXPECT_EQ(*m.value, '\0');
}

TEST(ScriptMessage, CopiesTheText) {
  char text[] = "a.b=c";
  script_message m(text);
  text[0] = 'z';
  EXPECT_EQ(std::string(m.command), "a");
  EXPECT_STREQ(text, "z.b=c") << "the caller's text is not written";
}

// Builds a command followed by n numbered parts: dots(2) gives "c.p0.p1".
std::string dots(int n) {
  std::string s = "c";
  for (int i = 0; i < n; ++i)
    s += ".p" + std::to_string(i);
  return s;
}

// 31 dots fill sub[0] to sub[30], so one slot stays free and the scan still reaches the '='.
TEST(ScriptMessage, ThirtyOneDotsStillTakeTheValue) {
  const std::string text = dots(31) + "=v";
  script_message m(text.c_str());
  EXPECT_EQ(m.subCount, 31);
  EXPECT_TRUE(m.hasValue);
  EXPECT_STREQ(m.value, "v");
  EXPECT_STREQ(m.sub[30], "p30");
  EXPECT_EQ(m.sub[31], script_message_empty);
}

// The 32nd dot fills the last slot and stops the scan, so "=v" stays in the text of that part.
// With n = 33, sub[31] is "p31.p32=v".
TEST(ScriptMessage, ThirtyTwoDotsEndTheScan) {
  for (int n : {32, 33, 40}) {
    const std::string text = dots(n) + "=v";
    script_message m(text.c_str());
    EXPECT_EQ(m.subCount, 32) << n;
    EXPECT_FALSE(m.hasValue) << n;
    EXPECT_EQ(m.value, script_message_empty) << n;
    // Everything after the 32nd dot, later separators included, is the last part.
    std::string rest = "p31";
    for (int i = 32; i < n; ++i)
      rest += ".p" + std::to_string(i);
    EXPECT_EQ(m.sub[31], rest + "=v") << n;
  }
}

TEST(ScriptMessage, FieldsOfEveryShortLength) {
  // Every field length from 0 to 40, so that fields ending near any internal stride are covered.
  for (size_t a = 0; a <= 40; ++a) {
    for (size_t b : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(33)}) {
      const std::string command(a, 'c'), part(b, 'p'), value(a, 'v');
      // The ".x=y" tail shows that separators after the first '=' are kept at each length too.
      const std::string text = command + "." + part + "=" + value + ".x=y";
      script_message m(text.c_str());
      EXPECT_EQ(m.command, command) << a << " " << b;
      ASSERT_EQ(m.subCount, 1) << a << " " << b;
      EXPECT_EQ(m.sub[0], part) << a << " " << b;
      EXPECT_TRUE(m.hasValue);
      EXPECT_EQ(m.value, value + ".x=y") << a << " " << b;
    }
  }
}

TEST(ScriptMessage, MegabyteText) {
  std::string text(1 << 20, 'a');
  text[10] = '.';
  text[1000] = '=';
  text[500000] = '.';
  script_message m(text.c_str());
  EXPECT_EQ(std::string(m.command), text.substr(0, 10));
  EXPECT_EQ(m.subCount, 1);
  // The part runs from index 11 to 999, between the dot at 10 and the '=' at 1000, hence 989
  // characters.
  EXPECT_EQ(std::string(m.sub[0]), text.substr(11, 989));
  EXPECT_EQ(std::string(m.value), text.substr(1001)) << "dots inside the value are kept";
}

} // namespace
