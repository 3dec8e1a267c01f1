/*
 * Checks how a list is cut from separated text, joined again and copied. Contents are read by
 * walking the iterators, and count() is held against the same expectation.
 */
#include "vorn_stringlist.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> items(vorn_stringlist &list) {
  std::vector<std::string> out;
  for (vorn_stringlistIterator it = list.begin(); it != list.end(); ++it)
    out.emplace_back(static_cast<const char *>(*it));
  return out;
}

using V = std::vector<std::string>;

// Each separator starts a new item, even an empty one: "a,,b" gives three items and "," gives two
// empty ones. Empty text is the exception and gives no item at all.
TEST(VornStringlist, BuildsFromSeparatedText) {
  const struct {
    const char *text;
    V expected;
  } cases[] = {
      {"", {}},
      {"alm_1", {"alm_1"}},
      {"alm_1,alm_2,alm_3", {"alm_1", "alm_2", "alm_3"}},
      {"a,,b", {"a", "", "b"}},
      {",", {"", ""}},
      {"a,", {"a", ""}},
  };
  for (const auto &c : cases) {
    vorn_stringlist list(vorn_string(c.text), ',');
    EXPECT_EQ(items(list), c.expected) << c.text;
    EXPECT_EQ(list.count(), c.expected.size()) << c.text;
  }
}

// The separator goes between items only, so there is none at the end and an empty list joins to an
// empty text.
TEST(VornStringlist, AppendAndJoin) {
  vorn_stringlist list;
  EXPECT_EQ(std::string(list.toString('\n')), "");
  list << vorn_string("myParam=abc");
  EXPECT_EQ(std::string(list.toString('\n')), "myParam=abc") << "one item yields itself";
  list << vorn_string("b") << vorn_string("c");
  EXPECT_EQ(std::string(list.toString('\n')), "myParam=abc\nb\nc");
  EXPECT_EQ(items(list), (V{"myParam=abc", "b", "c"}));
}

TEST(VornStringlist, CopiesAreIndependentAndIteratorWrites) {
  vorn_stringlist list(vorn_string("a,b"), ',');
  vorn_stringlist copy(list);
  *copy.begin() = "changed";
  // The write through the copy's iterator must reach the copy's own item and leave the source list
  // untouched.
  EXPECT_EQ(items(list), (V{"a", "b"}));
  EXPECT_EQ(items(copy), (V{"changed", "b"}));
}

} // namespace
