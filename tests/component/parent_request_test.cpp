/*
 * Plays parent requests against a live component and compares each reply, null included, with what
 * a table says. The table test makes and destroys one component per sequence, so a parameter set
 * in one row cannot reach the next, while the steps within a row build on each other. The second
 * test takes the raw reply block instead of a copied text, and so has to hand it back itself.
 */
#include <optional>

#include "vantrel_fixture.h"

namespace vorn_test {
namespace {

using R = std::optional<std::string>;

struct Step {
  const char *request; // null for a null text
  R reply;             // none: the component answered null
};

// Each sequence runs on a fresh component, in order.
const std::vector<std::vector<Step>> sequences = {
    {{"return=all", std::string("myParam=")}},
    {{"myParam=abc", R()},
     {"return=myParam", std::string("myParam=abc")},
     {"return=all", std::string("myParam=abc")}},
    {{"myParam.part.more=xyz", R()}, {"return=myParam", std::string("myParam=xyz")}},
    {{"myParam=abc", R()}, {"myParam", R()}, {"return=myParam", std::string("myParam=")}},
    {{"myParam=a=b.c", R()}, {"return=myParam", std::string("myParam=a=b.c")}},
    {{"return", R()}, {"return=", R()}, {"return=other", R()}, {"return=instance", R()}},
    {{"instance=first", R()}, {"instance=first", R()}, {"instance=second", R()}, {"return=instance", R()}},
    {{"_events", std::string("notify=*")}, {"_events=x", std::string("notify=*")}},
    {{"_commands", std::string("myParam=[value]")}, {"_commands.a=b", std::string("myParam=[value]")}},
    {{nullptr, R()},
     {"", R()},
     {"unknown=1", R()},
     {"Return=all", R()},
     {"return=all", std::string("myParam=")}},
};

TEST_F(VantrelTest, ParentRequestSequences) {
  for (size_t s = 0; s < sequences.size(); ++s) {
    create();
    // Drops the commands that the creation sent, so that the check after the steps sees just what
    // the requests caused.
    sent();
    for (const Step &step : sequences[s]) {
      EXPECT_EQ(host.parentRequest(step.request), step.reply)
          << "sequence " << s << " request " << (step.request ? step.request : "(null)");
    }
    EXPECT_TRUE(sent().empty()) << "parent requests send no command";
    host.destroy();
  }
}

TEST_F(VantrelTest, ReplyBlockIsExactlyLengthPlusOne) {
  create();
  host.parentRequest("myParam=q");
  // Asks through raw because the block itself is under test.
  void *block = host.raw(const_cast<char *>("return=myParam"), vorn_msg_parent_request);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(static_cast<char *>(block), "myParam=q");
  host.raw(block, vorn_msg_release); // the component frees it; valgrind checks the size and the free
}

} // namespace
} // namespace vorn_test
