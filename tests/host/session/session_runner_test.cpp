/*
 * Runs short sessions against the built library and checks what a run leaves behind: the counts in
 * the summary, the error lines and the two transcripts. The session text goes through
 * parseSession, each step through the runner, and finish ends the session and returns the counts.
 * A test that acts between steps calls the runner directly and finishes by itself. The component
 * is started before each test body, so it has sent its PS command before the first line runs.
 */
#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "session/session_runner.h"

namespace vorn_host {
namespace {

// Sessions run against the built Vantrel, as vorn-host runs them.
class SessionRunnerTest : public ::testing::Test {
protected:
  std::ostringstream text, json, errors;
  text_transcript textSink{text};
  json_transcript jsonSink{json};
  transcript_tee sinks;
  std::unique_ptr<session_runner> runner;
  // Given both to the runner's start and to parseSession as ${path}. The two must agree, since the
  // component's PS command is expected to name its panel file under this directory.
  const std::string path = std::filesystem::path(VANTREL_LIBRARY).parent_path().string();

  void SetUp() override {
    // Both sinks are added before the runner starts, so what it writes while starting reaches both
    // transcripts.
    sinks.add(textSink);
    sinks.add(jsonSink);
    runner = std::make_unique<session_runner>(sinks, errors);
    ASSERT_TRUE(runner->start(VANTREL_LIBRARY, path)) << errors.str();
  }
  // A runner of its own with `options`, its transcripts starting afresh.
  void restart(runner_options options) {
    // The old runner goes before the new one is made, so the two are not alive together, and
    // before the buffers are emptied, so anything it writes on its way out is dropped.
    runner.reset();
    text.str("");
    json.str("");
    errors.str("");
    runner = std::make_unique<session_runner>(sinks, errors, options);
    ASSERT_TRUE(runner->start(VANTREL_LIBRARY, path)) << errors.str();
  }
  // Carries out the steps of `session`, without finishing.
  void steps(const std::string &session) {
    std::vector<std::string> bad;
    const std::vector<session_step> steps = parseSession(session, "t.session", path, bad);
    EXPECT_TRUE(bad.empty()) << bad[0];
    for (const session_step &s : steps)
      runner->run(s, "t.session:" + std::to_string(s.line));
  }
  run_summary run(const std::string &session) {
    steps(session);
    return runner->finish();
  }
};

TEST_F(SessionRunnerTest, ExpectationsThatHoldPass) {
  // The click on control 2 makes the component ask for the text of control 11 (TG) and put the
  // answer on control 22 (TP), so the value the host set returns in the command and in the
  // property. Nine of the lines are expectations.
  const run_summary s = run("expect sent PS '1' '${path}/p1.vorn_ui'\n"
                            "set 1 11 text=typed\n"
                            "event 1 2 click\n"
                            "expect sent TG '1' '11' 'text'\n"
                            "expect sent TP 'text=typed' '1' '22'\n"
                            "expect nothing-else\n"
                            "expect property 1 22 text=typed\n"
                            "request return=all\n"
                            "expect reply myParam=\n"
                            "raw 3\n"
                            "expect no-reply\n"
                            "raw 8 5\n"
                            "expect nothing-else\n"
                            "delete\n"
                            "expect sent AS\n");
  EXPECT_TRUE(s.passed()) << errors.str() << text.str();
  EXPECT_EQ(s.expectations, 9);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(SessionRunnerTest, EachUnmetExpectationIsCountedAndNamed) {
  const run_summary s = run("event 1 2 click\n"
                            "expect sent TP 'text=' '1' '22'\n" // TG comes first
                            "expect sent TP 'text=' '1' '22'\n" // now it is next: met
                            "expect sent ET 1\n"                // nothing more was sent
                            "expect property 1 22 text=x\n"
                            "expect property 1 99 text=\n"
                            "request return=myParam\n"
                            "expect no-reply\n"
                            "numbered 3\n"
                            "expect nothing-else\n");
  EXPECT_FALSE(s.passed());
  EXPECT_EQ(s.expectations, 7);
  EXPECT_EQ(s.failed, 6);
  EXPECT_EQ(
      errors.str(),
      "t.session:2: not met: expect sent TP 'text=' '1' '22': the command sent was \"TG '1' '11' 'text'\"\n"
      "t.session:4: not met: expect sent ET 1: no further command was sent\n"
      "t.session:5: not met: expect property 1 22 text=x: text is \"\"\n"
      "t.session:6: not met: expect property 1 99 text=: panel 1 has no control 99\n"
      "t.session:8: not met: expect no-reply: the reply was \"myParam=\"\n"
      "t.session:10: not met: expect nothing-else: also sent \"ET 3\"\n");
}

TEST_F(SessionRunnerTest, StepsTheHostCannotCarryOutFailTheRun) {
  // With no expectation in the session, the step errors alone make passed() false.
  const run_summary s = run("set 1 99 text=x\nset 2 1 text=x\nshow 3\n");
  EXPECT_EQ(s.stepErrors, 3);
  EXPECT_FALSE(s.passed());
  EXPECT_EQ(errors.str(), "t.session:1: panel 1 has no control 99\n"
                          "t.session:2: no panel 2 is shown; panel 1 has control 1\n"
                          "t.session:3: no panel 3 is shown\n");
}

TEST_F(SessionRunnerTest, ABreachFailsTheRunAndIsListed) {
  runner->host().ledger().breach(protocol_rule::reply_freed, "test breach");
  const run_summary s = run("numbered 1\n");
  EXPECT_EQ(s.breaches, 1);
  EXPECT_FALSE(s.passed());
  EXPECT_NE(text.str().find("!! ownership rule broken: test breach"), std::string::npos) << text.str();
  EXPECT_EQ(errors.str(), "t.session:1: ownership rule broken: test breach\n"); // the step it showed in
}

TEST_F(SessionRunnerTest, TheTraceHoldsTheSameEntriesAsJsonLines) {
  run("request return=myParam\nshow 1\n");
  std::vector<std::string> kinds;
  std::istringstream lines(json.str());
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.rfind("{\"kind\":\"", 0), 0u) << line;
    ASSERT_EQ(line.back(), '}') << line;
    // The prefix checked above is 9 characters long, so the kind begins at index 9 and ends at the
    // next quote: for "begin" that quote is at 14, which gives 5 characters.
    kinds.push_back(line.substr(9, line.find('"', 9) - 9));
  }
  // Two session lines give four step entries: the first belongs to the start and the last to the
  // deletion in finish, just before the summary.
  EXPECT_EQ(kinds, (std::vector<std::string>{"begin", "step", "message", "step", "message", "reply",
                                             "message", "step", "panel", "step", "message", "summary"}));
  EXPECT_NE(
      json.str().find("{\"kind\":\"message\",\"to\":\"component\",\"type\":3,\"data\":\"return=myParam\""),
      std::string::npos)
      << json.str();
  EXPECT_NE(json.str().find("{\"kind\":\"reply\",\"text\":\"myParam=\"}"), std::string::npos);
  EXPECT_NE(json.str().find("{\"id\":\"11\",\"properties\":{\"kind\":\"child\",\"text\":\"\"}}"),
            std::string::npos);
}

TEST_F(SessionRunnerTest, AtThePromptAFailedExpectSentLeavesTheCommandForARetry) {
  restart({true, false});
  const run_summary s = run("event 1 2 click\n"
                            "expect sent TP 'text=' '1' '22'\n" // TG comes first: not met, not taken
                            "expect sent TG '1' '11' 'text'\n"  // the retry compares with TG: met
                            "expect sent TP 'text=' '1' '22'\n");
  EXPECT_EQ(s.expectations, 3);
  EXPECT_EQ(s.failed, 1) << text.str();
}

TEST_F(SessionRunnerTest, AtThePromptAnEventNeedsAShownPanelAndControlAsSetDoes) {
  // In a session an event may come from anywhere (the demo checks that panel 2 is ignored).
  EXPECT_EQ(run("event 2 1 click\nevent 1 99 click\n").stepErrors, 0);
  // The second option turns on the check. The fresh transcript matters as well: the run above did
  // send an event for panel 2, which the search below would find.
  restart({false, true});
  const run_summary s = run("event 2 1 click\nevent 1 99 click\nevent 1 1 click\n");
  EXPECT_EQ(s.stepErrors, 2);
  EXPECT_EQ(errors.str(), "t.session:1: no panel 2 is shown; panel 1 has control 1\n"
                          "t.session:2: panel 1 has no control 99\n");
  EXPECT_EQ(text.str().find(">> [2] control event, panel 2"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find(">> [2] control event, panel 1, control 1"), std::string::npos) << text.str();
}

TEST_F(SessionRunnerTest, TheComponentIsCreatedAgainAfterDeleteAndOnReload) {
  steps("delete\n");
  EXPECT_TRUE(runner->create("line 2"));
  EXPECT_FALSE(runner->create("line 3")) << "one component at a time";
  // Unlike the second create, reload succeeds with a component running, because it deletes that
  // one first. The refused create is the one step error counted below.
  EXPECT_TRUE(runner->reload("line 4"));
  EXPECT_NE(runner->host().component(), nullptr);
  const run_summary s = runner->finish();
  EXPECT_EQ(s.stepErrors, 1);
  EXPECT_EQ(s.breaches, 0) << text.str();
  // Each life shows its panel and ends with AS: three creations, three deletions.
  const std::vector<std::string> commands = runner->host().commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "PS '1' '" + path + "/p1.vorn_ui'"), 3);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AS"), 3);
  EXPECT_NE(text.str().find("-- line 4: delete the component to load its library again"), std::string::npos);
}

// Records what the runner tells a watch.
struct recording_watch : step_watch {
  std::vector<std::string> calls;
  void entering(const std::string &where, const std::string &place, const run_summary &soFar) override {
    calls.push_back(where + "|" + place + "|" + std::to_string(soFar.expectations));
  }
  void left() override { calls.push_back("left"); }
};

TEST_F(SessionRunnerTest, AWatchIsToldAroundEveryCallIntoTheComponentOnly) {
  recording_watch watch;
  runner->watch(&watch);
  run("expect sent PS '1' '${path}/p1.vorn_ui'\nset 1 11 text=x\nshow 1\nevent 1 2 click\n"
      "request x\nnumbered 1\nraw 7\n");
  EXPECT_EQ(watch.calls, (std::vector<std::string>{
                             "t.session:4|at t.session:4|1", "left", "t.session:5|at t.session:5|1", "left",
                             "t.session:6|at t.session:6|1", "left", "t.session:7|at t.session:7|1", "left",
                             "|while the component was deleted at the end of the session|1", "left",
                             // the library's own code runs when it is unloaded
                             "|while its library was unloaded at the end of the session|1", "left"}));
}

TEST_F(SessionRunnerTest, ShowDrawsThePanelAndLayoutListsItForPasting) {
  // The click is what fills the child's text; without it control 11 would be drawn with an empty
  // one.
  run("event 1 1 click\nshow 1\nlayout 1\n");
  EXPECT_NE(text.str().find("   | 1   [ Greet the child ]         |\n"
                            "   | 2   [ Copy the child's text ]   |\n"
                            "   | 11  {child} \"Hello from Parent\" |\n"),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("     control 1 kind=button caption=\"Greet the child\"\n"), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("     control 11 kind=child text=\"Hello from Parent\"\n"), std::string::npos)
      << text.str();
}

TEST_F(SessionRunnerTest, AtThePromptCreateBeginsANewLifeForTheParser) {
  // Only path is used from the fixture: this parser is for the prompt, and nothing is run. It
  // remembers the deletion between lines, so the same event is refused before create and accepted
  // after it.
  session_parser parser(path, true);
  session_step step;
  bool isStep = false;
  std::string error;
  ASSERT_TRUE(parser.parseLine("delete", 1, step, isStep, error));
  EXPECT_FALSE(parser.parseLine("event 1 1 click", 2, step, isStep, error));
  ASSERT_TRUE(parser.parseLine("create", 3, step, isStep, error)) << error;
  EXPECT_EQ(step.kind, step_kind::create);
  EXPECT_TRUE(parser.parseLine("event 1 1 click", 4, step, isStep, error)) << error;
  // In a session file the prompt's words are no steps.
  std::vector<std::string> bad;
  parseSession("create\nreload\nlegend\n", "t.session", path, bad);
  EXPECT_EQ(bad.size(), 3u);
}

TEST_F(SessionRunnerTest, TheSummaryCountsInTheSingularForOne) {
  run("set 1 99 text=x\nexpect nothing-else\n");
  // The noun follows the total, here 1, not the 0 before it. The unmet count is 0 because
  // nothing-else does not count the PS sent at the start; the failure comes from the step error.
  EXPECT_NE(
      text.str().find("== FAILED: 0 of 1 expectation not met, 0 ownership rules broken, 1 step not carried "
                      "out, 0 layout files not read"),
      std::string::npos)
      << text.str();
}

} // namespace
} // namespace vorn_host
