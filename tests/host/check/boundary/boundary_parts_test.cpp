// The parts of the checker's process boundary that need no process: the output kept head and tail,
// the sealed end, and what a result that came back must look like to be believed.
#include <string>

#include <gtest/gtest.h>

#include "check/check_result.h"
#include "check/jobs.h"
#include "check/kept_output.h"

namespace vorn_host {
namespace check {
namespace {

// The numbers 0 to 999 with their line ends make 3890 bytes. Head 10 with tail 3880 therefore just
// fits and shows no gap, while 10 and 20 leave out 3860 bytes, the figure the marker line must
// give.
TEST(KeptOutput, KeepsTheHeadAndTheTailWhateverThePiecesAre) {
  std::string all;
  for (int i = 0; i < 1000; ++i)
    all += std::to_string(i) + "\n";
  const struct {
    std::size_t head, tail;
    std::string expected;
  } cases[] = {
      {all.size(), 0, all},
      {10, all.size() - 10, all},
      {10, 20,
       all.substr(0, 10) + "\n[... " + std::to_string(all.size() - 30) + " bytes left out ...]\n" +
           all.substr(all.size() - 20)},
      {0, 5,
       "\n[... " + std::to_string(all.size() - 5) + " bytes left out ...]\n" + all.substr(all.size() - 5)},
  };
  for (const auto &c : cases)
    for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), all.size()}) {
      kept_output kept(c.head, c.tail);
      // The last piece is cut to what remains; a piece of 4096 is longer than the whole text and
      // adds it in one go.
      for (std::size_t at = 0; at < all.size(); at += piece)
        kept.add(all.data() + at, std::min(piece, all.size() - at));
      EXPECT_EQ(kept.text(), c.expected) << c.head << "+" << c.tail << " in pieces of " << piece;
      EXPECT_EQ(kept.total(), all.size());
    }
}

// An end is accepted when it was sealed with the very token the reader holds and nothing follows
// it. The refused texts are one without a seal, one sealed with another token, one with a byte too
// many and one sealed with the empty token.
TEST(SealedEnd, IsTakenOnlyWithItsToken) {
  const std::string token = freshToken();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_NE(token, freshToken());
  const std::string framed = runJobFramed(check_options(), {"no such job", ""}); // an exception's end
  apart_end end;
  EXPECT_TRUE(unframe(sealed(token, framed), token, end));
  EXPECT_EQ(end.ended, apart_end::how::exception);
  for (const std::string &received :
       {framed, sealed(freshToken(), framed), sealed(token, framed) + "x", sealed("", framed)}) {
    apart_end other;
    EXPECT_FALSE(unframe(received, token, other)) << received;
    // A refused text leaves the end as it was constructed, so a caller cannot mistake it for a job
    // that ran.
    EXPECT_EQ(other.ended, apart_end::how::not_started);
  }
  EXPECT_FALSE(unframe(sealed("", framed), "", end)); // no token given: nothing is taken
}

TEST(CheckResult, OnlyAPlausibleResultIsBelieved) {
  check_result passed = check_result::pass("2 lives", "created twice");
  passed.name = "creates";
  EXPECT_EQ(implausibility(passed, "creates"), "");
  check_result failed = check_result::fail("leaked", "a rule");
  failed.name = "creates";
  EXPECT_EQ(implausibility(failed, "creates"), "");

  // Each copy starts from a result accepted above and is spoiled in one respect, so the message
  // must name that respect.
  check_result other = passed, empty = passed, withOutput = passed, bare = failed, noReason = passed;
  other.name = "soak";
  empty.exercised.clear();
  withOutput.output = "printed";
  bare.rule.clear();
  // A pass needs no reason, so changing just the outcome to skipped leaves one without the reason
  // it needs.
  noReason.result = outcome::skipped;
  const struct {
    const check_result &r;
    const char *why;
  } cases[] = {
      {other, "the result came back named \"soak\""},
      {empty, "a pass that names nothing it exercised"},
      {withOutput, "the result came back with output, which only the checker adds"},
      {bare, "a failure without its reason and rule"},
      {noReason, "an outcome without its reason"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(implausibility(c.r, "creates"), c.why);
}

} // namespace
} // namespace check
} // namespace vorn_host
