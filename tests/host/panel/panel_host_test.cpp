/*
 * Checks how a panel_host answers command strings, what it notes in its transcript and what it
 * tells an observer. Each test starts with panel 1 already shown from a layout file that SetUp
 * writes. Commands go in through answer(), or once through callback(), and the result comes back
 * as text or null, while warnings are read separately with notes(). The transcript keeps growing,
 * so tests that expect particular notes clear it first.
 */
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "panel/panel_host.h"
#include "scratch_file.h"

namespace vorn_host {
namespace {

// The host's answers, asked directly as a component's commands would be.
class PanelHostTest : public ::testing::Test {
protected:
  panel_host host;
  std::string layout = vorn_test::scratchFile("panel_host_test.vorn_ui");

  void SetUp() override {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the PS below reads it.
    std::ofstream(layout) << "control 11 text=abc kind=child\n"
                             "control 21 text=\n"
                             "control alm_a value=1\n"
                             "control alm_b value=2\n"
                             "control xalm_c value=3\n";
    ASSERT_EQ(host.answer("PS '1' '" + layout + "'"), std::optional<std::string>(accepted_answer));
  }
  void TearDown() override { std::remove(layout.c_str()); }

  // Keeps the host's own notes in transcript order and copies their text, so the result outlives
  // clearTranscript(). Notes made during SetUp count too unless the test cleared them.
  std::vector<std::string> notes() const {
    std::vector<std::string> out;
    for (const message &m : host.transcript())
      if (m.way == direction::host_note)
        out.push_back(*m.data);
    return out;
  }
};

using answer = std::optional<std::string>;

// XI matches the start of an id: 'alm_' finds alm_a and alm_b but not xalm_c, which holds the same
// letters further in. Null is the normal answer to ET and AS, so the notes must still be empty at
// the end.
TEST_F(PanelHostTest, AnswersFromThePanelModel) {
  const struct {
    const char *command;
    answer expected;
  } cases[] = {
      {"TG '1' '11' 'text'", std::string("text=abc")},
      {"TG '1' '21' 'text'", std::string("text=")},
      {"TG '1' '11' 'all'", std::string("text=abc\nkind=child")},
      {"XI '1' 'alm_'", std::string("alm_a,alm_b")},
      {"XI '1' ''", std::string("11,21,alm_a,alm_b,xalm_c")},
      {"XI '1' 'none'", std::string("")},
      {"ET 5", std::nullopt},
      {"AS", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(host.answer(c.command), c.expected) << c.command;
  EXPECT_TRUE(notes().empty());
}

// Records what the host tells its panel observer.
struct recording_observer : panel_observer {
  std::vector<std::string> told;
  void panelPut(const panel &p) override {
    told.push_back("panel " + p.id + " " + std::to_string(p.controls.size()));
  }
  // The value is read from the control, not passed in, so the host has to store it before it calls
  // the observer.
  void propertySet(const panel &p, const control &c, const std::string &name) override {
    told.push_back(p.id + " " + c.id + " " + name + "=" + *c.find(name));
  }
};

TEST_F(PanelHostTest, TellsItsObserverEachChangeOnceAsItIsMade) {
  recording_observer observer;
  host.observePanels(&observer);
  host.answer("TP 'text=typed' '1' '21'");
  host.answer("TP 'text=x' '1' '99'");     // no such control: nothing changed
  host.answer("TP 'bad name=x' '1' '21'"); // refused: nothing changed
  host.answer("TG '1' '21' 'text'");       // a read changes nothing
  std::string missing;
  EXPECT_TRUE(host.setProperty("1", "11", "text", "by hand", missing));
  EXPECT_FALSE(host.setProperty("1", "98", "text", "x", missing));
  EXPECT_FALSE(missing.empty());
  host.answer("PS '1' '" + layout + "'");  // shown again from its layout
  host.answer("PS '2' '/no/such/layout'"); // not shown
  // Of the eight calls three took effect. Reloading five controls is told as one panel entry, not
  // as five property entries.
  EXPECT_EQ(observer.told, (std::vector<std::string>{"1 21 text=typed", "1 11 text=by hand", "panel 1 5"}));
  // The observer is a local and the host a fixture member that outlives it, so the pointer is
  // taken back before the test ends.
  host.observePanels(nullptr);
  host.answer("TP 'text=unseen' '1' '21'");
  EXPECT_EQ(observer.told.size(), 3u);
}

// The last two quoted parts are the panel and the control, and the value is all that stands before
// them: in 'text=a' 'b' '1' '11' it is a' 'b. A new property goes after the existing ones.
TEST_F(PanelHostTest, PutSetsOrAddsAPropertyEvenWhenTheValueHoldsQuotes) {
  EXPECT_EQ(host.answer("TP 'text=it's' '1' '21'"), answer(accepted_answer));
  EXPECT_EQ(host.answer("TP 'text=a' 'b' '1' '11'"), answer(accepted_answer));
  EXPECT_EQ(host.answer("TP 'colour=red' '1' '11'"), answer(accepted_answer));
  EXPECT_EQ(*host.panels().find("1")->find("21")->find("text"), "it's");
  EXPECT_EQ(host.answer("TG '1' '11' 'all'"), answer("text=a' 'b\nkind=child\ncolour=red"));
}

TEST_F(PanelHostTest, WhatCannotBeCarriedOutIsAnsweredNullWithAWarning) {
  const struct {
    const char *command, *note;
  } cases[] = {
      {"TG '1' '99' 'text'", "TG: panel 1 has no control 99: answered null"},
      {"TG '1' '11' 'colour'", "TG: control 11 has no property colour: answered null"},
      {"TG '2' '11' 'text'", "TG: no panel 2 is shown; panel 1 has control 11: answered null"},
      {"TP 'text=x' '1' '99'", "TP: panel 1 has no control 99: answered null"},
      {"TP 'all=x' '1' '11'", "TP: \"all\" is not a property name: answered null"},
      {"XI '2' 'alm_'", "XI: no panel 2 is shown: answered null"},
      {"ZZ top", "unknown command \"ZZ\": answered null"},
      {"TP 'text' '1' '11'",
       "malformed TP command; expected TP 'property=value' 'panel' 'control': answered null"},
  };
  for (const auto &c : cases) {
    // Drops the notes of SetUp and of earlier cases, so the comparison below shows that this
    // command gave exactly one note.
    host.clearTranscript();
    EXPECT_EQ(host.answer(c.command), std::nullopt) << c.command;
    EXPECT_EQ(notes(), std::vector<std::string>{c.note}) << c.command;
  }
  // TG uses "all" to ask for every property, so the refused TP must not have left a property of
  // that name.
  EXPECT_EQ(host.panels().find("1")->find("11")->find("all"), nullptr);
}

// A control or panel that is not there is answered with the ids near it and a panel that has it.
TEST_F(PanelHostTest, AMissingControlOrPanelNamesTheNearestOnes) {
  const std::string alarms = vorn_test::scratchFile("panel_host_alarms.vorn_ui");
  // Near ids are offered from the asked panel, while other panels are searched for the exact id:
  // siren is found on alarms, but sirens gets no hint.
  std::ofstream(alarms) << "control siren\ncontrol 11\n";
  ASSERT_EQ(host.answer("PS 'alarms' '" + alarms + "'"), answer(accepted_answer));
  const struct {
    const char *command, *note;
  } cases[] = {
      {"TG '1' 'alm_x' 'text'",
       "TG: panel 1 has no control alm_x; did you mean \"alm_a\" or \"alm_b\"?: answered null"},
      {"TG '1' 'siren' 'text'", "TG: panel 1 has no control siren; panel alarms has it: answered null"},
      {"TG '1' 'sirens' 'text'", "TG: panel 1 has no control sirens: answered null"},
      {"TG 'alarm' 'siren' 'text'", "TG: no panel alarm is shown; did you mean \"alarms\"?; panel alarms has "
                                    "control siren: answered null"},
  };
  for (const auto &c : cases) {
    host.clearTranscript();
    EXPECT_EQ(host.answer(c.command), std::nullopt) << c.command;
    EXPECT_EQ(notes(), std::vector<std::string>{c.note}) << c.command;
  }
  std::remove(alarms.c_str());
}

// The second PS replaces panel 1 rather than adding to it: the typed text is gone, the layout's
// abc is back and the count stays at one.
TEST_F(PanelHostTest, ShowingAgainReloadsThePanel) {
  ASSERT_EQ(host.answer("TP 'text=changed' '1' '11'"), answer(accepted_answer));
  ASSERT_EQ(host.answer("PS '1' '" + layout + "'"), answer(accepted_answer));
  EXPECT_EQ(host.answer("TG '1' '11' 'text'"), answer("text=abc"));
  EXPECT_EQ(host.panels().panels().size(), 1u);
}

// The first line of the file is valid, yet the error in the second keeps the whole panel from
// being shown.
TEST_F(PanelHostTest, ABadLayoutIsRefusedWithItsFileAndLine) {
  const std::string bad = vorn_test::scratchFile("panel_host_bad.vorn_ui");
  std::ofstream(bad) << "control 1\nbutton 2\n";
  host.clearTranscript();
  EXPECT_EQ(host.answer("PS '2' '" + bad + "'"), std::nullopt);
  EXPECT_EQ(notes(),
            std::vector<std::string>{"PS: panel 2 not shown: " + bad +
                                     ":2: unknown line \"button\"; a line is a control, a comment or empty"});
  EXPECT_EQ(host.panels().find("2"), nullptr);
  host.clearTranscript();
  EXPECT_EQ(host.answer("PS '3' 'missing/p1.vorn_ui'"), std::nullopt);
  ASSERT_EQ(notes().size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test; the reason after
  // it is not checked.
  EXPECT_EQ(notes()[0].rfind("PS: panel 3 not shown: missing/p1.vorn_ui: cannot read: ", 0), 0u);
  std::remove(bad.c_str());
}

// Through the protocol: a warning follows the command it is about in the transcript.
TEST_F(PanelHostTest, AWarningFollowsItsCommandInTheTranscript) {
  // Removes SetUp's PS, so entry 0 is the command below and entry 1 its note.
  host.clearTranscript();
  char command[] = "TG '1' '99' 'text'";
  EXPECT_EQ(host.callback(command, 0), nullptr);
  ASSERT_EQ(host.transcript().size(), 2u);
  EXPECT_EQ(host.transcript()[0].way, direction::to_host);
  EXPECT_EQ(host.transcript()[1].way, direction::host_note);
}

} // namespace
} // namespace vorn_host
