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
  const std::string path = std::filesystem::path(VANTREL_LIBRARY).parent_path().string();

  void SetUp() override {
    sinks.add(textSink);
    sinks.add(jsonSink);
    runner = std::make_unique<session_runner>(sinks, errors);
    ASSERT_TRUE(runner->start(VANTREL_LIBRARY, path)) << errors.str();
  }
  run_summary run(const std::string &session) {
    std::vector<std::string> bad;
    const std::vector<session_step> steps = parseSession(session, "t.session", path, bad);
    EXPECT_TRUE(bad.empty()) << bad[0];
    for (const session_step &s : steps)
      runner->run(s, "t.session:" + std::to_string(s.line));
    return runner->finish();
  }
};

TEST_F(SessionRunnerTest, ExpectationsThatHoldPass) {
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
  const run_summary s = run("set 1 99 text=x\nset 2 1 text=x\nshow 3\n");
  EXPECT_EQ(s.stepErrors, 3);
  EXPECT_FALSE(s.passed());
  EXPECT_EQ(errors.str(), "t.session:1: panel 1 has no control 99\n"
                          "t.session:2: no panel 2 is shown\n"
                          "t.session:3: no panel 3 is shown\n");
}

TEST_F(SessionRunnerTest, ABreachFailsTheRunAndIsListed) {
  runner->host().ledger().breach(protocol_rule::reply_freed, "test breach");
  const run_summary s = run("numbered 1\n");
  EXPECT_EQ(s.breaches, 1);
  EXPECT_FALSE(s.passed());
  EXPECT_NE(text.str().find("!! ownership rule broken: test breach"), std::string::npos) << text.str();
  EXPECT_EQ(errors.str(), "vorn-host: ownership rule broken: test breach\n");
}

TEST_F(SessionRunnerTest, TheTraceHoldsTheSameEntriesAsJsonLines) {
  run("request return=myParam\nshow 1\n");
  std::vector<std::string> kinds;
  std::istringstream lines(json.str());
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.rfind("{\"kind\":\"", 0), 0u) << line;
    ASSERT_EQ(line.back(), '}') << line;
    kinds.push_back(line.substr(9, line.find('"', 9) - 9));
  }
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

} // namespace
} // namespace vorn_host
