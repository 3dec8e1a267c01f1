/*
 * Checks how session text becomes steps, without running a component. parseSession reads a whole
 * text and collects errors as "name:line: reason"; session_parser takes one line at a time and
 * remembers what came before, since some steps are valid only after a request or while the
 * component lives. The tests on stepForms tie the table of forms to the parser and to the listing,
 * so that a form cannot be listed but not read. Many error texts are compared whole, so rewording
 * one means changing it here.
 */
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "session/session.h"

namespace vorn_host {
namespace {

TEST(Session, ReadsEachStep) {
  const char *text = "# a session\n"
                     "\n"
                     "event 1 11 changed=7\n"
                     "event  2   1\n"
                     "request return=myParam\n"
                     "expect reply myParam=a\\nb\n"
                     "request\n"
                     "expect no-reply\n"
                     "numbered -3\n"
                     "raw 7 42\n"
                     "raw 3\n"
                     "expect no-reply\n"
                     "set 1 11 text=it's typed  \n"
                     "expect sent PS '1' '${path}/p1.vorn_ui'\n"
                     "expect nothing-else\n"
                     "expect property 1 22 text=x=y\n"
                     "show\n"
                     "show 1\n"
                     "delete\n";
  std::vector<std::string> errors;
  const std::vector<session_step> steps = parseSession(text, "s", "/d", errors);
  ASSERT_TRUE(errors.empty()) << errors[0];
  const struct {
    step_kind kind;
    int line;
    const char *panel, *control, *name, *text;
    int number;
    std::intptr_t datum;
  } expected[] = {
      {step_kind::event, 3, "1", "11", "", "changed=7", 0, 0},
      {step_kind::event, 4, "2", "1", "", "", 0, 0},
      {step_kind::request, 5, "", "", "", "return=myParam", 0, 0},
      {step_kind::expect_reply, 6, "", "", "", "myParam=a\nb", 0, 0},
      {step_kind::request, 7, "", "", "", "", 0, 0},
      {step_kind::expect_no_reply, 8, "", "", "", "", 0, 0},
      {step_kind::numbered, 9, "", "", "", "", -3, 0},
      {step_kind::raw, 10, "", "", "", "", 7, 42},
      {step_kind::raw, 11, "", "", "", "", 3, 0},
      {step_kind::expect_no_reply, 12, "", "", "", "", 0, 0},
      {step_kind::set, 13, "1", "11", "text", "it's typed", 0, 0},
      {step_kind::expect_sent, 14, "", "", "", "PS '1' '/d/p1.vorn_ui'", 0, 0},
      {step_kind::expect_nothing_else, 15, "", "", "", "", 0, 0},
      {step_kind::expect_property, 16, "1", "22", "text", "x=y", 0, 0},
      {step_kind::show, 17, "", "", "", "", 0, 0},
      {step_kind::show, 18, "1", "", "", "", 0, 0},
      {step_kind::remove, 19, "", "", "", "", 0, 0},
  };
  ASSERT_EQ(steps.size(), std::size(expected));
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const session_step &s = steps[i];
    const auto &e = expected[i];
    EXPECT_EQ(s.kind, e.kind) << "line " << e.line;
    EXPECT_EQ(s.line, e.line);
    EXPECT_EQ(s.panel, e.panel) << "line " << e.line;
    EXPECT_EQ(s.control, e.control) << "line " << e.line;
    EXPECT_EQ(s.name, e.name) << "line " << e.line;
    EXPECT_EQ(s.text, e.text) << "line " << e.line;
    EXPECT_EQ(s.number, e.number) << "line " << e.line;
    EXPECT_EQ(s.datum, e.datum) << "line " << e.line;
  }
  EXPECT_EQ(steps[10].source, "set 1 11 text=it's typed");
}

TEST(Session, PathsAreNotReadForEscapes) {
  std::vector<std::string> errors;
  // In the session the doubled backslash after ${path} is an escape for a single one. The
  // backslash inside the path is left alone: if the name were replaced before escapes were read,
  // its \d would be refused as unknown.
  const auto steps = parseSession("expect sent PS '1' '${path}\\\\x'\n", "s", "C:\\dir", errors);
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(steps[0].text, "PS '1' 'C:\\dir\\x'");
}

TEST(Session, EveryBadLineIsReportedWithFileAndLine) {
  // Each text gives exactly one error. Cases of two lines check what the parser carries over: an
  // expected reply needs a request before it, and after delete no message may follow. raw 3 counts
  // as a request, as the first test shows, but raw 4 does not. A word close to a known one gets a
  // suggestion, while "xyz" and the prompt's "help" get none.
  const struct {
    const char *text, *error;
  } cases[] = {
      {"clik 1 2", "s:1: unknown step \"clik\""},
      {"event 1", "s:1: event needs a panel and a control: event PANEL CONTROL [TEXT]"},
      {"numbered five", "s:1: numbered needs a whole number: numbered N"},
      {"numbered 5 6", "s:1: unexpected text after the step; the form is: numbered N"},
      {"numbered 99999999999", "s:1: numbered needs a whole number: numbered N"},
      {"raw", "s:1: raw needs a message type: raw TYPE [DATUM]"},
      {"raw 1 x", "s:1: the datum of raw is a whole number that fits a pointer"},
      {"raw 2", "s:1: a control event carries a record the host builds: use event PANEL CONTROL [TEXT]"},
      {"raw 5 1234", "s:1: types 3 and 5 carry a text or a block; raw gives them only the datum 0 (null)"},
      {"set 1 11 text", "s:1: set needs a panel, a control and a property: set PANEL CONTROL NAME=VALUE"},
      {"set 1 11 all=x", "s:1: invalid property name \"all\""},
      {"show 1 2", "s:1: unexpected text after the step; the form is: show [PANEL]"},
      {"delete now", "s:1: unexpected text after the step; the form is: delete"},
      {"expect", "s:1: unknown expectation \"\"; known are sent, nothing-else, reply, no-reply and property"},
      {"expect sent", "s:1: expect sent needs the command text; for none, write expect nothing-else"},
      {"expect nothing-else now", "s:1: unexpected text after expect nothing-else"},
      {"expect property 1 22 text", "s:1: expect property needs a panel, a control and NAME=VALUE"},
      {"event 1 1 a\\qb", "s:1: unknown escape \\q; known are \\n \\t \\\\ \\\" \\xHH"},
      {"request ${home}", "s:1: unknown name ${home}; the one name is ${path}"},
      {"request ${path", "s:1: \"${\" is not closed; the one name is ${path}"},
      {"event 1 1 x\nexpect reply y", "s:2: expect reply and expect no-reply follow a request"},
      {"expect no-reply", "s:1: expect reply and expect no-reply follow a request"},
      {"raw 4\nexpect no-reply", "s:2: expect reply and expect no-reply follow a request"},
      {"delete\nevent 1 1 x", "s:2: the component is deleted; no message can reach it"},
      {"delete\nraw 7", "s:2: the component is deleted; no message can reach it"},
      // An unknown word names the closest one when it looks like a typo of it.
      {"evnt 1 1", "s:1: unknown step \"evnt\"; did you mean \"event\"?"},
      {"Event 1 1", "s:1: unknown step \"Event\"; did you mean \"event\"?"},
      {"requst x", "s:1: unknown step \"requst\"; did you mean \"request\"?"},
      {"expct sent x", "s:1: unknown step \"expct\"; did you mean \"expect\"?"},
      {"deleted", "s:1: unknown step \"deleted\"; did you mean \"delete\"?"},
      {"xyz", "s:1: unknown step \"xyz\""},
      {"help", "s:1: unknown step \"help\""}, // a word of the prompt only
      {"expect snt PS", "s:1: unknown expectation \"snt\"; known are sent, nothing-else, reply, no-reply and "
                        "property; did you mean \"sent\"?"},
  };
  for (const auto &c : cases) {
    std::vector<std::string> errors;
    parseSession(c.text, "s", "", errors);
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.text;
  }
}

TEST(Session, ReportsEveryBadLineNotOnlyTheFirst) {
  std::vector<std::string> errors;
  parseSession("bad1\nevent 1 1\n# fine\nbad2\n", "f.session", "", errors);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("f.session:1: ", 0), 0u);
  EXPECT_EQ(errors[1].rfind("f.session:4: ", 0), 0u);
}

TEST(Session, AfterDeletionTheHostsOwnStepsStillWork) {
  std::vector<std::string> errors;
  // After delete, messages to the component are refused, but set, show and the expectations work
  // on what the host keeps.
  const auto steps = parseSession(
      "delete\nexpect sent AS\nset 1 11 text=x\nshow\nexpect property 1 11 text=x\n", "s", "", errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(steps.size(), 5u);
}

// Each form as the listing writes it, its fields filled in, reads back as its own kind.
TEST(Session, EveryFormOfTheTableReadsAsWritten) {
  // The keys are the words of form.fields, brackets included, as they are split at spaces. A form
  // with a new field needs a sample here. TYPE is 7 because raw refuses type 2, and types 3 and 5
  // would not take the datum 9.
  const std::map<std::string, std::string> samples = {
      {"PANEL", "1"}, {"CONTROL", "11"}, {"[TEXT]", "a b"}, {"TEXT", "x"},         {"N", "3"},
      {"TYPE", "7"},  {"[DATUM]", "9"},  {"[PANEL]", "1"},  {"NAME=VALUE", "a=b"},
  };
  for (const step_form &form : stepForms()) {
    std::string line = form.words;
    std::istringstream fields(form.fields);
    for (std::string field; fields >> field;) {
      ASSERT_EQ(samples.count(field), 1u) << "no sample for " << field;
      line += " " + samples.at(field);
    }
    // A new parser for each form, as one that had read "delete" would refuse the messages after
    // it. The true admits the prompt's words.
    session_parser parser("", true);
    session_step step;
    bool isStep = false;
    std::string error;
    ASSERT_TRUE(parser.parseLine("request", 1, step, isStep, error)); // what an expect reply follows
    EXPECT_TRUE(parser.parseLine(line, 2, step, isStep, error)) << line << ": " << error;
    EXPECT_TRUE(isStep) << line;
    EXPECT_EQ(step.kind, form.kind) << line;
    // Compares addresses: stepForm must return the entry of the table itself. Two forms of one
    // kind would fail here, so a kind has one entry.
    EXPECT_EQ(&stepForm(form.kind), &form) << line;
  }
}

TEST(Session, TheListingHasEveryFormAndThePromptsWordsOnlyWhenAsked) {
  std::ostringstream file, prompt;
  writeStepList(file);
  writeStepList(prompt, true);
  const std::size_t promptPart = prompt.str().find("\nAt the prompt also:\n");
  // Checked before positions are compared: npos is the largest value, so without the heading no
  // form would seem to follow it.
  ASSERT_NE(promptPart, std::string::npos) << prompt.str();
  for (const step_form &form : stepForms()) {
    const std::string line = "\n  " + formText(form) + " ";
    // Both sides are truth values, so this fails when a form of the session file is missing as
    // well as when a prompt word is listed.
    EXPECT_EQ(file.str().find(line) != std::string::npos, !form.promptOnly) << formText(form);
    const std::size_t at = prompt.str().find(line);
    ASSERT_NE(at, std::string::npos) << formText(form);
    EXPECT_EQ(at > promptPart, form.promptOnly) << formText(form);
  }
  EXPECT_NE(file.str().find("  expect property PANEL CONTROL NAME=VALUE   the property holds VALUE\n"),
            std::string::npos)
      << file.str();
  EXPECT_EQ(file.str().find("At the prompt"), std::string::npos);
}

TEST(Session, OnlyMessagesReachTheComponent) {
  // A kind left out here is not checked. remove is false although it ends the component, as it is
  // not a message to it.
  const std::map<step_kind, bool> reaches = {
      {step_kind::event, true},         {step_kind::request, true},
      {step_kind::numbered, true},      {step_kind::raw, true},
      {step_kind::set, false},          {step_kind::show, false},
      {step_kind::remove, false},       {step_kind::expect_sent, false},
      {step_kind::expect_reply, false}, {step_kind::expect_property, false},
      {step_kind::help, false},
  };
  for (const auto &[kind, expected] : reaches)
    EXPECT_EQ(reachesComponent(kind), expected) << stepForm(kind).words;
}

TEST(Session, AByteOrderMarkStartingTheFileIsSkipped) {
  std::vector<std::string> errors;
  // The literal is split because a hex escape takes as many hex digits as follow, and the "e" of
  // "event" is one.
  const auto steps = parseSession("\xEF\xBB\xBF"
                                  "event 1 2 click\nshow\n",
                                  "s", "", errors);
  ASSERT_TRUE(errors.empty()) << errors[0];
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, step_kind::event);
  EXPECT_EQ(steps[0].source, "event 1 2 click");
}

// A text crosses the boundary NUL-terminated: the component would never see what follows the NUL.
TEST(Session, ANulByteInALineIsRefusedAsTheEscapeIs) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after \0, where a string made from a plain literal would end. A
  // comment line is refused too.
  for (const std::string &text : {"event 1 1 a\0b\n"s, "show\nrequest \0\n"s, "# a\0b\nshow\n"s}) {
    std::vector<std::string> errors;
    parseSession(text, "s", "", errors);
    ASSERT_EQ(errors.size(), 1u) << text;
    EXPECT_NE(errors[0].find(": a NUL byte"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].rfind(text.find('\0') < text.find('\n') ? "s:1: " : "s:2: ", 0), 0u) << errors[0];
  }
}

TEST(Session, RawTakesEveryDatumAPointerHolds) {
  const std::string most = std::to_string(UINTPTR_MAX), least = std::to_string(INTPTR_MIN);
  std::vector<std::string> errors;
  const auto steps = parseSession("raw 7 " + most + "\nraw 7 " + least + "\nraw 6 -1\n", "s", "", errors);
  ASSERT_TRUE(errors.empty()) << errors[0];
  ASSERT_EQ(steps.size(), 3u);
  // The accepted range runs from the least signed to the greatest unsigned value. The greatest is
  // held in the signed datum, where it has the same bits as -1, so it is cast back to compare it.
  EXPECT_EQ(static_cast<std::uintptr_t>(steps[0].datum), UINTPTR_MAX);
  EXPECT_EQ(steps[1].datum, INTPTR_MIN);
  EXPECT_EQ(steps[2].datum, -1);
  // One past either end does not fit.
  std::string tooLarge = most, tooSmall = least;
  // Changing the last digit is enough: the limits of 32-bit and 64-bit pointers end alike, in 5
  // and in 8, so nothing carries. For the negative one a larger digit means a smaller value.
  ++tooLarge.back(); // ...5 -> ...6
  ++tooSmall.back(); // ...8 -> ...9
  for (const std::string &datum : {tooLarge, tooSmall, std::string("1") + most}) {
    errors.clear();
    parseSession("raw 7 " + datum, "s", "", errors);
    EXPECT_EQ(errors, std::vector<std::string>{"s:1: the datum of raw is a whole number that fits a pointer"})
        << datum;
  }
}

} // namespace
} // namespace vorn_host
