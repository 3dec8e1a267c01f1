// What the checker learns from a component's replies, hints and commands, and how its steps come
// back: request hints turned into values, numbers with their neighbours, a set step as a session line,
// and the soak's steps made again from its seed and the inputs it learned on the way.
#include <gtest/gtest.h>

#include <algorithm>

#include "check/inputs.h"
#include "check/random_steps.h"
#include "check/soak_replay.h"
#include "session/session.h"

using namespace vorn_host;
using namespace vorn_host::check;

namespace {

bool has(const std::vector<std::string> &items, const std::string &item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

bool hasNumber(const std::vector<int> &numbers, int n) {
  return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

} // namespace

TEST(Inputs, HintsBecomeValues) {
  input_vocabulary v;
  learnRequests("select=[index]\nreturn=[items|count|all]\nmode=heat\nname=*", v);
  // A placeholder: numbers and texts; choices: each one; a value written as is: itself.
  for (const char *r : {"select=0", "select=1", "select=-1", "select=2", "select=abc", "return=items",
                        "return=count", "return=all", "mode=heat", "name=1"})
    EXPECT_TRUE(has(v.requests, r)) << r;
  EXPECT_FALSE(has(v.requests, "select=[index]"));
  EXPECT_FALSE(has(v.requests, "return=[items|count|all]"));
  for (const char *value : {"items", "count", "all", "heat"})
    EXPECT_TRUE(has(v.values, value)) << value;
  EXPECT_TRUE(has(v.names, "select"));
}

TEST(Inputs, NumbersSeenComeWithTheirNeighbours) {
  input_vocabulary v;
  EXPECT_TRUE(learnFromReply("count=3\nitems=a,b,c,d,e", v));
  for (int n : {2, 3, 4, 5, 6}) // 3 itself, and the list's five items counted
    EXPECT_TRUE(hasNumber(v.numbers, n)) << n;
  EXPECT_TRUE(has(v.values, "a") && has(v.values, "e"));
  EXPECT_FALSE(learnFromReply("count=3", v)); // nothing new the second time
  EXPECT_TRUE(learnNumber(2147483647, v));
  EXPECT_TRUE(hasNumber(v.numbers, 2147483646));
  EXPECT_FALSE(hasNumber(v.numbers, -2147483647 - 1)); // no neighbour wraps past the edge
}

TEST(Inputs, ASetStepIsASessionLineAndTheVocabularyARecord) {
  std::vector<step> steps(2);
  steps[0].what = step::kind::set;
  steps[0].panel = "1";
  steps[0].id = "amount";
  steps[0].text = "text=-598 x";
  steps[1].what = step::kind::control;
  steps[1].panel = "1";
  steps[1].id = "apply";
  steps[1].text = "click";
  std::vector<std::string> errors;
  const std::vector<session_step> read = parseSession(sessionLines(steps), "s.session", "", errors);
  ASSERT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].kind, step_kind::set);
  EXPECT_EQ(read[0].control, "amount");
  EXPECT_EQ(read[0].name, "text");
  EXPECT_EQ(read[0].text, "-598 x");

  input_vocabulary v;
  learnRequests("select=[index]", v);
  v.controls.push_back({"2", "claim", "button", {"caption"}});
  v.corpus.push_back(steps);
  v.coverage.instrumented = true;
  v.coverage.neverReached = {"Badge::claim()"};
  std::size_t at = 0;
  input_vocabulary back;
  ASSERT_TRUE(back.deserialize(v.serialize(), at));
  EXPECT_EQ(back.requests, v.requests);
  EXPECT_EQ(back.controls.at(0).properties, std::vector<std::string>{"caption"});
  EXPECT_EQ(describe(back.corpus.at(0)), describe(steps));
  EXPECT_EQ(back.coverage.describe(), v.coverage.describe());
}

TEST(SoakReplay, TheStepsComeAgainWithThePanelsLearnedOnTheWay) {
  input_vocabulary inputs;
  inputs.controls = {{"1", "settings", "button", {}}};
  inputs.requests = {"return=x"};
  inputs.numbers = {1, 2};
  soak_steps replay;
  replay.seed = 99;
  replay.start = inputs;
  step_source source(replay.seed, inputs, step_mix::soak);
  std::vector<step> played;
  for (unsigned long done = 1; done <= 300; ++done) {
    played.push_back(source.next());
    if (done == 100) { // a second panel shown at step 100 joins the targets
      inputs.controls.push_back({"2", "apply", "button", {}});
      replay.learned.emplace_back(done, inputs);
    }
  }
  EXPECT_EQ(describe(replay.make(300)), describe(played));
  soak_steps unlearned = replay;
  unlearned.learned.clear();
  EXPECT_NE(describe(unlearned.make(300)), describe(played)); // the panel learned changes the steps
}

#if defined(CHECKED_SHAPE_LIBRARY) && !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "check/explore.h"

namespace {

// Explores the library in `dir` (a link to its directory) in a child process, as the checker's
// explore job does, and gives what it learned and kept with `dir` written as "<path>".
std::string exploredThrough(const std::filesystem::path &dir) {
  int out[2];
  if (pipe(out) != 0)
    return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    check_options o;
    o.library = (dir / std::filesystem::path(CHECKED_SHAPE_LIBRARY).filename()).string();
    o.path = dir.string();
    o.explore = 400;
    component_library library;
    input_vocabulary inputs;
    std::string error, text;
    if (!library.open(o.library) || !learnInputs(library, o, inputs, error)) {
      text = "not explored: " + library.error() + error;
    } else {
      explore(library, o, inputs);
      text = inputs.serialize();
      for (std::size_t at; (at = text.find(o.path)) != std::string::npos;)
        text.replace(at, o.path.size(), "<path>");
    }
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = write(out[1], text.data() + at, text.size() - at);
      if (n <= 0)
        break;
      at += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

} // namespace

// What the component's path is (its length, the positions of its separators) is the kit's work on
// it, not what the component tests for: learned values, kept sequences and coverage come out the same
// through a short and a long path to the same library.
TEST(Explore, TheSameSeedLearnsTheSameWhateverThePath) {
  namespace fs = std::filesystem;
  const fs::path real = fs::path(CHECKED_SHAPE_LIBRARY).parent_path();
  const fs::path base = fs::temp_directory_path() / ("vorn-explore-" + std::to_string(getpid()));
  fs::create_directories(base / std::string(70, 'd') / "deeper");
  const fs::path shortLink = base / "s",
                 longLink = base / std::string(70, 'd') / "deeper" / "the-same-library";
  fs::create_directory_symlink(real, shortLink);
  fs::create_directory_symlink(real, longLink);
  const std::string viaShort = exploredThrough(shortLink), viaLong = exploredThrough(longLink);
  fs::remove_all(base);
  ASSERT_NE(viaShort.rfind("not explored:", 0), 0u) << viaShort;
  input_vocabulary viaShortInputs, viaLongInputs;
  std::size_t at = 0, atLong = 0;
  ASSERT_TRUE(viaShortInputs.deserialize(viaShort, at)) << viaShort.substr(0, 200);
  ASSERT_TRUE(viaLongInputs.deserialize(viaLong, atLong)) << viaLong.substr(0, 200);
  EXPECT_TRUE(viaShortInputs.coverage.instrumented);
  EXPECT_FALSE(viaShortInputs.corpus.empty());
  EXPECT_EQ(viaShortInputs.numbers, viaLongInputs.numbers);
  EXPECT_EQ(viaShortInputs.constants, viaLongInputs.constants);
  EXPECT_EQ(viaShortInputs.values, viaLongInputs.values);
  ASSERT_EQ(viaShortInputs.corpus.size(), viaLongInputs.corpus.size());
  for (std::size_t i = 0; i < viaShortInputs.corpus.size(); ++i)
    EXPECT_EQ(describe(viaShortInputs.corpus[i]), describe(viaLongInputs.corpus[i])) << "kept sequence " << i;
  EXPECT_EQ(viaShortInputs.coverage.describe(), viaLongInputs.coverage.describe());
}
#endif
