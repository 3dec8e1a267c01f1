// The writer of session lines against the parser: what it writes reads back as the same step, and what
// no line can give is refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/session.h"
#include "session/session_format.h"

namespace vorn_host {
namespace {

const std::string path = "/data/comp";

// The fields a session line gives (not its source or line number).
bool sameStep(const session_step &a, const session_step &b) {
  return a.kind == b.kind && a.panel == b.panel && a.control == b.control && a.name == b.name &&
         a.text == b.text && a.number == b.number && a.datum == b.datum;
}

// Parses one line with a fresh parser that has seen a request (so that "expect reply" may follow).
bool parseOne(const std::string &line, session_step &step, std::string &error) {
  session_parser parser(path);
  session_step request;
  bool isStep = false;
  parser.parseLine("request", 1, request, isStep, error);
  return parser.parseLine(line, 2, step, isStep, error) && isStep;
}

TEST(SessionFormat, EveryTextParsesBackToItself) {
  const std::string texts[] = {"click", "", " leading", "trailing ", "  both  ", "tab\there", "line\nfeed",
                               "cr\rlf\n", "back\\slash", "\"quoted\"", "it's", "$", "a$", "$$", "cost $5",
                               "$/data/comp", "x$/data/comp{", "/data/comp/p1.vorn_ui",
                               "x/data/comp/data/comp", std::string("\x01\x7f\xe9\xff", 4), "\\x41", "#hash",
                               "changed=7",
                               // "${" as text: it must not be read as a name
                               "${path}", "${other}", "a${", "${", "\\${", "$${path}", "${/data/comp}"};
  for (const std::string &text : texts) {
    const std::string line = "request " + sessionText(text, path);
    EXPECT_EQ(line.find_first_of("\n\r"), std::string::npos) << line;
    session_step step;
    std::string error;
    ASSERT_TRUE(parseOne(line, step, error)) << line << ": " << error;
    EXPECT_EQ(step.text, text) << line;
  }
}

TEST(SessionFormat, WritesThePathAsItsNameAndAnyOtherDollarBraceEscaped) {
  EXPECT_EQ(sessionText("PS '1' '/data/comp/p1.vorn_ui'", path), "PS '1' '${path}/p1.vorn_ui'");
  EXPECT_EQ(sessionText("/data/comp", ""), "/data/comp"); // no path: nothing stands for it
  EXPECT_EQ(sessionText("${x} costs $5", path), "\\${x} costs $5");
  EXPECT_EQ(sessionText("a\nb", path), "a\\nb");
}

TEST(SessionFormat, EveryStepOfASessionIsWrittenAsALineThatReadsBackTheSame) {
  const char *text = "event 1 11 changed=7\n"
                     "event  2   1\n"
                     "event 1 2 \\x20a b\\x20\n"
                     "request return=myParam\n"
                     "expect reply myParam=a\\nb\n"
                     "request\n"
                     "expect reply\n"
                     "request \\${x}\n"
                     "expect no-reply\n"
                     "numbered -2147483648\n"
                     "raw 7 42\n"
                     "raw 9 -9\n"
                     "raw 3\n"
                     "expect no-reply\n"
                     "set 1 11 text=it's typed\n"
                     "set 1 11 text=\n"
                     "expect sent PS '1' '${path}/p1.vorn_ui'\n"
                     "expect sent TP 'text=\\${' '1' '2'\n"
                     "expect nothing-else\n"
                     "expect property 1 22 text=x=y\n"
                     "expect property 1 22 odd name\t= spaced\n"
                     "show\n"
                     "show 1\n"
                     "layout 2\n"
                     "delete\n";
  std::vector<std::string> errors;
  const std::vector<session_step> steps = parseSession(text, "s", path, errors);
  ASSERT_TRUE(errors.empty()) << errors[0];
  ASSERT_EQ(steps.size(), 25u);
  std::string written;
  for (const session_step &step : steps) {
    std::string line, error;
    ASSERT_TRUE(formatStep(step, path, line, error)) << step.source << ": " << error;
    written += line + "\n";
  }
  const std::vector<session_step> back = parseSession(written, "w", path, errors);
  ASSERT_TRUE(errors.empty()) << errors[0] << "\n" << written;
  ASSERT_EQ(back.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_TRUE(sameStep(steps[i], back[i])) << steps[i].source << " was written as " << back[i].source;
  // The form is the plain one where the source was plain.
  EXPECT_EQ(back[1].source, "event 2 1");
  EXPECT_EQ(back[16].source, "expect sent PS '1' '${path}/p1.vorn_ui'");
}

TEST(SessionFormat, RefusesAStepNoLineCanGive) {
  // kind, line, source, then the fields a line gives
  const auto step = [](step_kind kind, const char *panel, const char *control, const char *name,
                       const char *text) { return session_step{kind, 0, "", panel, control, name, text}; };
  const session_step cases[] = {
      step(step_kind::event, "a panel", "1", "", "x"),       // a panel of two words
      step(step_kind::event, "1", "", "", "x"),              // no control
      step(step_kind::event, "1", "2\n3", "", "x"),          // a line feed in an id
      step(step_kind::set, "1", "2", "te=xt", "x"),          // "=" in the name
      step(step_kind::expect_property, "1", "2", " t", "x"), // a name the parser would trim
      step(step_kind::expect_sent, "", "", "", ""),          // an empty command
      step(step_kind::show, "two words", "", "", ""),
  };
  for (const session_step &s : cases) {
    std::string line = "untouched", error;
    EXPECT_FALSE(formatStep(s, path, line, error)) << line;
    EXPECT_FALSE(error.empty());
  }
}

TEST(SessionFormat, ACommentHoldsNoLineEnd) {
  const std::string comment = sessionComment("not checked: TP 'text=a\nevent 1 2 click' '1' '2'");
  EXPECT_EQ(comment, "# not checked: TP 'text=a\\nevent 1 2 click' '1' '2'");
  std::vector<std::string> errors;
  EXPECT_TRUE(parseSession(comment + "\n", "c", path, errors).empty());
  EXPECT_TRUE(errors.empty());
}

TEST(SessionFormat, TheParserRefusesAControlByteInALine) {
  // A line given whole (the page's step, a prompt line) holding a line feed is refused, never run as
  // one step and written as two.
  for (const char *line :
       {"event 1 2 a\nevent 1 2 b", "request a\rb", "request \x1b[2J", "set 1 2 text=\x7f"}) {
    session_step step;
    std::string error;
    EXPECT_FALSE(parseOne(line, step, error)) << line;
    EXPECT_NE(error.find("control byte"), std::string::npos) << error;
  }
  session_step step;
  std::string error;
  EXPECT_TRUE(parseOne("event 1 2 a\tb", step, error)) << error; // a tab is a space
  EXPECT_EQ(step.text, "a\tb");
}

TEST(SessionFormat, BackslashDollarIsADollarThatBeginsNoName) {
  const struct {
    const char *line, *text;
  } cases[] = {
      {"request \\${path}", "${path}"}, {"request \\\\${path}", "\\/data/comp"},
      {"request $\\{path}", nullptr}, // \{ is no escape
      {"request cost \\$5", "cost $5"}, {"request ${path}/\\${", "/data/comp/${"},
  };
  for (const auto &c : cases) {
    session_step step;
    std::string error;
    const bool parsed = parseOne(c.line, step, error);
    EXPECT_EQ(parsed, c.text != nullptr) << c.line << ": " << error;
    if (parsed && c.text) {
      EXPECT_EQ(step.text, c.text) << c.line;
    }
  }
}

} // namespace
} // namespace vorn_host
