/*
 * Pins the text, length and number behaviour of vorn_string, mostly through tables of inputs and
 * expected results. The cases that need most care are a string assigned, appended or split into
 * itself, null text, which acts as empty text, and expressions that the conversion to int could
 * capture. Memory here is expected to last, so a split reports only whether it found the
 * separator.
 */
#include "vorn_string.h"

#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// The cast picks the text conversion, as the class also converts to int. Taking the size from
// length() and not from the closing NUL makes a wrong length show up as a different text.
std::string str(const vorn_string &s) { return std::string(static_cast<const char *>(s), s.length()); }

TEST(VornString, ConstructionForms) {
  EXPECT_EQ(str(vorn_string()), "");
  EXPECT_EQ(str(vorn_string(static_cast<const char *>(nullptr))), "");
  EXPECT_EQ(vorn_string(static_cast<const char *>(nullptr)).length(), 0u);
  char source[] = "abc";
  vorn_string copied(source);
  source[0] = 'x';
  EXPECT_EQ(str(copied), "abc") << "construction copies the text";
  vorn_string again(copied);
  EXPECT_EQ(str(again), "abc");
}

// After the value come the fill character, the width and the base: (7, '0', 3, 10) gives "007",
// and a width of 0 adds no fill. INT_MIN is listed because its positive counterpart does not fit
// an int.
TEST(VornString, NumberConstructorGivesPlainDecimal) {
  const struct {
    int value;
    const char *text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {11, "11"},
               {22, "22"},
               {-1, "-1"},
               {4, "4"},
               {INT_MAX, "2147483647"},
               {INT_MIN, "-2147483648"}};
  for (const auto &c : cases)
    EXPECT_EQ(str(vorn_string(c.value, 0, 0, 10)), c.text) << c.value;
  EXPECT_EQ(str(vorn_string(255, 0, 0, 16)), "ff");
  EXPECT_EQ(str(vorn_string(7, '0', 3, 10)), "007");
}

TEST(VornString, LongTextsSurviveEveryOperation) {
  const std::string big(1 << 20, 'q');
  vorn_string s(big.c_str());
  EXPECT_EQ(s.length(), big.size());
  vorn_string copy(s);
  copy += s;
  EXPECT_EQ(copy.length(), 2 * big.size());
  // The cast does what std::move does. The source must then report length 0, which is checked
  // below.
  vorn_string moved(static_cast<vorn_string &&>(copy));
  EXPECT_EQ(moved.length(), 2 * big.size());
  EXPECT_EQ(copy.length(), 0u);
  s = "short";
  EXPECT_EQ(str(s), "short");
  vorn_string grow;
  // 200 appends of two bytes make 400, so the text from offset 396 is the last two pairs.
  for (int i = 0; i < 200; ++i)
    grow += vorn_string("ab");
  EXPECT_EQ(grow.length(), 400u);
  EXPECT_EQ(str(grow).substr(396), "abab");
}

TEST(VornString, AppendingItselfAcrossGrowth) {
  vorn_string s(std::string(60, 'x').c_str());
  s += s; // the source buffer moves while appending
  EXPECT_EQ(str(s), std::string(120, 'x'));
  // Skipping 100 of 120 bytes leaves 20. The source lies in the target's own buffer, so that
  // buffer must not be released or overwritten before the text has been taken from it.
  s = s.data() + 100; // assignment from inside itself
  EXPECT_EQ(str(s), std::string(20, 'x'));
}

TEST(VornString, AssignmentForms) {
  vorn_string s("one");
  s = "two";
  EXPECT_EQ(str(s), "two");
  const vorn_string other("three");
  s = other;
  EXPECT_EQ(str(s), "three");
  const vorn_string &same = s; // self-assignment through an alias
  s = same;
  EXPECT_EQ(str(s), "three");
  // Null text clears the string; it does not leave the old text in place.
  s = static_cast<const char *>(nullptr);
  EXPECT_EQ(str(s), "");
}

// Each expression form must concatenate: never pointer arithmetic through operator int.
TEST(VornString, ConcatenationForms) {
  // Digits on purpose: this text converts to 12, so an expression that went through the int
  // conversion would move a literal's pointer by 12 and not join the texts.
  const vorn_string s("12");
  const vorn_string t("ab");
  EXPECT_EQ(str("TP '" + s), "TP '12");
  EXPECT_EQ(str(s + "' '"), "12' '");
  EXPECT_EQ(str(s + t), "12ab");
  EXPECT_EQ(str("TP '" + s + "=" + t + "' '" + s + "'"), "TP '12=ab' '12'");
  vorn_string acc("x");
  acc += s;
  EXPECT_EQ(str(acc), "x12");
}

TEST(VornString, ComparisonIsByteExactAndCaseSensitive) {
  const vorn_string s("text");
  EXPECT_TRUE(s == "text");
  EXPECT_FALSE(s == "Text");
  // One byte shorter and, next, one byte longer: a match on the common prefix is not enough.
  EXPECT_FALSE(s == "tex");
  EXPECT_FALSE(s == "texts");
  EXPECT_TRUE("text" == s);
  EXPECT_TRUE(vorn_string("a") != vorn_string("A"));
  EXPECT_FALSE(vorn_string("a") != vorn_string("a"));
  EXPECT_TRUE(vorn_string() == "");
  EXPECT_TRUE(vorn_string() == static_cast<const char *>(nullptr));
  char copy[] = "text";
  EXPECT_TRUE(s == copy) << "compares contents, not addresses";
  EXPECT_TRUE(s == vorn_string(copy));
}

// The whole text must be a decimal number that fits an int. A sign and leading zeros are accepted;
// spaces, a fraction or trailing letters are not. 2147483648 is one past INT_MAX and fails instead
// of wrapping.
TEST(VornString, IntConversionTakesWholeDecimalTextOnly) {
  const struct {
    const char *text;
    int value;
    bool converts;
  } cases[] = {
      {"0", 0, true},
      {"1", 1, true},
      {"11", 11, true},
      {"-1", -1, true},
      {"+5", 5, true},
      {"007", 7, true},
      {"2147483647", INT_MAX, true},
      {"-2147483648", INT_MIN, true},
      {"2147483648", 0, false},
      {"-2147483649", 0, false},
      {"99999999999", 0, false},
      {"", 0, false},
      {"-", 0, false},
      {"+", 0, false},
      {"1abc", 0, false},
      {"abc", 0, false},
      {" 1", 0, false},
      {"1 ", 0, false},
      {"1.5", 0, false},
      {"--1", 0, false},
      {"ActionAll", 0, false},
  };
  for (const auto &c : cases) {
    const vorn_string s(c.text);
    int out = -99;
    EXPECT_EQ(s.toInt(out), c.converts) << c.text;
    // This form gives 0 on failure, so only the bool form tells "0" from "abc".
    EXPECT_EQ(s.toInt(), c.value) << c.text;
    EXPECT_EQ(static_cast<int>(s), c.value) << c.text;
    // Rows that do not convert hold the value 0, so this also checks that such a text does not
    // equal 0.
    EXPECT_EQ(s == c.value, c.converts) << c.text;
  }
  EXPECT_FALSE(vorn_string("abc") == 0) << "a failed text equals no number, not even 0";
  EXPECT_TRUE(vorn_string("1") == 1);
  EXPECT_FALSE(vorn_string("2") == 1);
}

// Without a separator the whole text goes left, right is emptied and the result is 0. "=x" also
// has an empty side, but returns 1 because the separator was found.
TEST(VornString, SplitCutsAtTheFirstSeparator) {
  const struct {
    const char *text, *left, *right;
    int found;
  } cases[] = {
      {"text=abc", "text", "abc", 1},  {"a=b=c", "a", "b=c", 1}, {"=x", "", "x", 1}, {"x=", "x", "", 1},
      {"noequals", "noequals", "", 0}, {"", "", "", 0},
  };
  for (const auto &c : cases) {
    vorn_string left("stale"), right("stale");
    EXPECT_EQ(vorn_string(c.text).split('=', left, right), c.found) << c.text;
    EXPECT_EQ(str(left), c.left) << c.text;
    EXPECT_EQ(str(right), c.right) << c.text;
  }
}

// Either out-argument may be the string being split, so both parts must be taken from it before
// one is stored. Both positions are tried, as a fault in the order of storing would show in only
// one of them.
TEST(VornString, SplitIntoItself) {
  vorn_string s("name=value");
  vorn_string right;
  s.split('=', s, right);
  EXPECT_EQ(str(s), "name");
  EXPECT_EQ(str(right), "value");
  vorn_string t("name=value"), left;
  t.split('=', left, t);
  EXPECT_EQ(str(left), "name");
  EXPECT_EQ(str(t), "value");
}

TEST(VornString, ArgFillsTheLowestPlaceholder) {
  EXPECT_EQ(str(vorn_string("%1=%2").arg("x").arg("y")), "x=y");
  // The number decides, not the position: %1 is filled although %2 stands first.
  EXPECT_EQ(str(vorn_string("%2 then %1").arg("a")), "%2 then a");
  EXPECT_EQ(str(vorn_string("%1 and %1").arg("z")), "z and z") << "every occurrence";
  EXPECT_EQ(str(vorn_string("no placeholder").arg("q")), "no placeholder");
  EXPECT_EQ(str(vorn_string("100%").arg("q")), "100%");
  EXPECT_EQ(str(vorn_string("%a %1").arg("q")), "%a q");
  // A value holding a placeholder is subject to the next fill.
  EXPECT_EQ(str(vorn_string("XI '%1' '%2'").arg("%2").arg("alm_")), "XI 'alm_' 'alm_'");
  // Nine fills, surplus ones with empty strings, leave no trace.
  vorn_string f("a%1b%2c");
  // The first two fills give "a1b%2c" and "a1b2c"; the other seven find no placeholder and change
  // nothing.
  for (const char *v : {"1", "2", "", "", "", "", "", "", ""})
    f = f.arg(v);
  EXPECT_EQ(str(f), "a1b2c");
}

} // namespace
