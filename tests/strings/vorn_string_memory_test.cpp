// The string services under memory exhaustion and at the length limit, with the failing allocator
// (failing_allocator.h): a failed assignment changes nothing, and no length wraps. Nothing here
// allocates more than a few hundred bytes: requests of a gigabyte or more are refused by the fake.
#include <string>

#include <gtest/gtest.h>

#include "failing_allocator.h"
#include "text_past_the_limit.h"
#include "vorn_string.h"
#include "vorn_stringlist.h"

namespace vorn_test {
namespace {

using failing_allocator::arm;
using failing_allocator::disarm;

std::string text(const vorn_string &s) { return std::string(s.data(), s.length()); }

const std::string longStringText(200, 'x'); // longer than any inline text: copies allocate

// Every kind of assignment, from a failed string or failing its copy, leaves the target's text as it
// was and unmarked; with memory back the same assignment takes.
TEST(StringMemory, AFailedAssignmentLeavesTheTargetAsItWas) {
  const std::string kept[] = {"kept", std::string(100, 'k')}; // inline, and a heap block too small
  struct assignment {
    const char *name;
    void (*assign)(vorn_string &target); // run with every allocation failing
  };
  const assignment assignments[] = {
      {"copy of a long string", [](vorn_string &t) { t = vorn_string(longStringText.c_str()); }},
      {"long text", [](vorn_string &t) { t = longStringText.c_str(); }},
      {"copy of a failed string",
       [](vorn_string &t) {
         const vorn_string failed = vorn_string::incomplete();
         t = failed;
       }},
      {"move of a failed string", [](vorn_string &t) { t = vorn_string::incomplete(); }},
      {"move of a string made from a failed one",
       [](vorn_string &t) { t = vorn_string::incomplete() + "abc"; }},
  };
  for (const std::string &before : kept) {
    for (const assignment &a : assignments) {
      vorn_string target(before.c_str());
      const vorn_string source(longStringText.c_str()); // made while memory lasts
      arm(0);
      a.assign(target);
      disarm();
      EXPECT_EQ(text(target), before) << a.name;
      EXPECT_FALSE(target.failed()) << a.name;
      target = source;
      EXPECT_EQ(text(target), longStringText) << a.name;
      EXPECT_FALSE(target.failed()) << a.name;
    }
  }
}

// A string made from a failed one is failed (so it is never sent); a list leaves a failed item out.
TEST(StringMemory, TextsMadeFromAFailedStringAreFailed) {
  const vorn_string failed = vorn_string::incomplete();
  EXPECT_TRUE(vorn_string(failed).failed());
  EXPECT_TRUE((vorn_string("a") + failed).failed());
  EXPECT_TRUE(vorn_string("%1").arg(failed).failed());
  vorn_string built("TP '");
  built += failed;
  EXPECT_TRUE(built.failed());
  vorn_stringlist list;
  list << vorn_string("a") << failed << vorn_string("b");
  EXPECT_EQ(list.count(), 2u);
  EXPECT_TRUE(list.failed());
  EXPECT_TRUE(list.toString('\n').failed());

  arm(0);
  const vorn_string copied(longStringText.c_str());
  disarm();
  EXPECT_TRUE(copied.failed());
}

// A list assignment that cannot copy every item, or from a failed list, leaves the list as it was.
TEST(StringMemory, AFailedListAssignmentLeavesTheListAsItWas) {
  vorn_stringlist source;
  source << vorn_string("a") << vorn_string(longStringText.c_str()) << vorn_string("c");
  vorn_stringlist failed;
  failed << vorn_string::incomplete();
  vorn_stringlist target;
  target << vorn_string("kept") << vorn_string("too");
  arm(0);
  target = source;
  disarm();
  target = failed;
  EXPECT_EQ(text(target.toString(',')), "kept,too");
  EXPECT_FALSE(target.failed());
  target = source;
  EXPECT_EQ(text(target.toString(',')), "a," + longStringText + ",c");
  EXPECT_FALSE(target.failed());
}

// A split that cannot store a part leaves both out-arguments as they were and says so.
TEST(StringMemory, ASplitThatCannotStoreAPartChangesNothing) {
  const vorn_string whole(("name=" + longStringText).c_str());
  vorn_string left("left"), right("right");
  arm(0);
  EXPECT_EQ(whole.split('=', left, right), -1);
  disarm();
  EXPECT_EQ(text(left), "left");
  EXPECT_EQ(text(right), "right");
  EXPECT_FALSE(left.failed() || right.failed());
  EXPECT_EQ(vorn_string::incomplete().split('=', left, right), -1) << "a failed text is not split";
  EXPECT_EQ(text(left), "left");
  EXPECT_EQ(whole.split('=', left, right), 1);
  EXPECT_EQ(text(left), "name");
  EXPECT_EQ(text(right), longStringText);
}

// An append whose total would pass the longest text is refused as a failed allocation, whatever the
// string held: nothing is asked of the allocator and the text stays as it was. Before, the sum
// wrapped and the bytes were copied over the inline buffer.
TEST(StringMemory, AnAppendPastTheLimitIsRefusedNotWrapped) {
  const unsigned limit = vorn_string::max_length;
  struct append_case {
    std::string start;
    unsigned length;
  };
  const append_case cases[] = {
      {"0123456789", limit - 5},           // the total passes the limit by 5: it wrapped to 4
      {"", limit + 1u},                    // one past the limit alone: its block size wrapped to 0
      {std::string(100, 'h'), limit - 50}, // from a heap block
  };
  static const char bytes[16] = "sixteen bytes..";
  // Read through a volatile pointer: an optimiser that cannot see the refusal would bound the copy.
  const char *volatile source = bytes;
  for (const append_case &c : cases) {
    vorn_string s(c.start.c_str());
    arm(0);
    s.append(source, c.length);
    disarm();
    EXPECT_TRUE(s.failed()) << c.start.size() << " + " << c.length;
    EXPECT_EQ(text(s), c.start);
    EXPECT_EQ(failing_allocator::largestRequest(), 0u) << "refused before any allocation";
  }
}

// A text of exactly the longest length is not refused by the limit: its block, length + 1 bytes,
// is asked for without wrapping (and the faked allocator refuses it as out of memory).
TEST(StringMemory, AnAppendUpToTheLimitAsksForTheWholeBlock) {
  const std::string starts[] = {"", std::string(100, 'h')};
  static const char bytes[16] = "sixteen bytes..";
  const char *volatile source = bytes; // as above
  for (const std::string &start : starts) {
    vorn_string s(start.c_str());
    arm(0);
    s.append(source, vorn_string::max_length - static_cast<unsigned>(start.size()));
    disarm();
    EXPECT_EQ(failing_allocator::largestRequest(), std::size_t(vorn_string::max_length) + 1);
    EXPECT_TRUE(s.failed());
    EXPECT_EQ(text(s), start);
  }
}

// A NUL-terminated text of 2^32 bytes or more is refused like a failed allocation, without asking the
// allocator: before, it was cut to its length modulo 2^32 (here to its last 16 bytes).
TEST(StringMemory, ATextOf4GiBOrMoreIsRefusedNotCut) {
  const text_past_the_limit huge;
  if (huge.text() == nullptr)
    GTEST_SKIP() << "a text past 4 GiB needs 64-bit Linux";
  arm(0);
  const vorn_string made(huge.text());
  vorn_string assigned("kept");
  assigned = huge.text();
  vorn_string appended("x");
  appended += huge.text();
  disarm();
  EXPECT_EQ(failing_allocator::largestRequest(), 0u);
  EXPECT_TRUE(made.failed());
  EXPECT_EQ(made.length(), 0u);
  EXPECT_EQ(text(assigned), "kept");
  EXPECT_FALSE(assigned.failed());
  EXPECT_TRUE(appended.failed());
  EXPECT_EQ(text(appended), "x");
}

} // namespace
} // namespace vorn_test
