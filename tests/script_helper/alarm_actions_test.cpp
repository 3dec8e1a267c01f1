/*
 * Drives the alarm fan-out, through host events or by calling alarmAction directly, and compares
 * the exact commands the component sends. Each action first asks for the "alm_" controls of panel
 * 1 with XI, then works through the listed controls in order, finishing one before starting the
 * next. The loops compare one round at a time, so they rely on sent() giving only the commands
 * since its previous call.
 */
#include "helper_fixture.h"

namespace vorn_test {
namespace {

using V = std::vector<std::string>;

// Creates the component with alarms on and two indicators in the host's table; a test that needs
// another list replaces the XI answer before it acts.
class AlarmTest : public HelperTest {
protected:
  void SetUp() override {
    create("", true);
    host.answers["XI '1' 'alm_'"] = "alm_a,alm_b";
  }
};

// A state of one digit sends two puts per control, alarm before value, and no TG: the new level
// comes from the state itself.
TEST_F(AlarmTest, DigitStateSetsAlarmAndValueWithoutReading) {
  host.controlEvent("1", "ActionAll", "alarm=2");
  EXPECT_EQ(sent(), (V{"XI '1' 'alm_'", "TP 'alarm=2' '1' 'alm_a'", "TP 'value=2' '1' 'alm_a'",
                       "TP 'alarm=2' '1' 'alm_b'", "TP 'value=2' '1' 'alm_b'"}));
  EXPECT_TRUE(component->calls.empty()) << "the fan-out takes the event";
}

// The event's panel 7 appears in no command, and the parts after the first dot of "alarm.x.y" are
// dropped, so 3 is handled just as "alarm=3" would be.
TEST_F(AlarmTest, ActionAllOnAnyPanelAddressesPanelOne) {
  host.controlEvent("7", "ActionAll", "alarm.x.y=3");
  EXPECT_EQ(sent(), (V{"XI '1' 'alm_'", "TP 'alarm=3' '1' 'alm_a'", "TP 'value=3' '1' 'alm_a'",
                       "TP 'alarm=3' '1' 'alm_b'", "TP 'value=3' '1' 'alm_b'"}));
}

// The fan-out needs both the id ActionAll and the property alarm. With only one of them the event
// goes to the component's own handler and not even the XI query is sent.
TEST_F(AlarmTest, OtherEventsReachControlEvent) {
  host.controlEvent("1", "ActionAll", "click=3");
  host.controlEvent("1", "11", "alarm=3");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(component->calls, (V{"control 1 ActionAll click=3", "control 1 11 alarm=3"}));
}

// Acknowledging reads each control's value and puts 4 only if it is below 0, exactly 1 or above 5.
// So -1, 1 and 6 are reset, while 0 and 2 to 5 stay; answers that give no number count as 0 and
// stay too.
TEST_F(AlarmTest, AcknowledgeResetsOnlyOutOfRangeValues) {
  const struct {
    std::optional<std::string> answer;
    bool reset;
  } cases[] = {
      {std::string("value=1"), true},  {std::string("value=-1"), true},
      {std::string("value=6"), true},  {std::string("value=0"), false},
      {std::string("value=2"), false}, {std::string("value=3"), false},
      {std::string("value=4"), false}, {std::string("value=5"), false},
      {std::nullopt, false},           // unreadable: the empty text, 0
      {std::string("text=1"), false},  // another property: empty, 0
      {std::string("value=x"), false}, // not a number: 0
  };
  host.answers["XI '1' 'alm_'"] = "alm_a";
  for (const auto &c : cases) {
    host.answers["TG '1' 'alm_a' 'value'"] = c.answer;
    component->alarmAction("ack");
    V expected{"XI '1' 'alm_'", "TP 'alarm=ack' '1' 'alm_a'", "TG '1' 'alm_a' 'value'"};
    if (c.reset)
      expected.push_back("TP 'value=4' '1' 'alm_a'");
    EXPECT_EQ(sent(), expected) << c.answer.value_or("(null)");
  }
}

// AckAll ignores its message and sends "alarm=4" where alarmAction("ack") sends "alarm=ack". The 4
// still acknowledges: values are read, so alm_a at 1 is reset and alm_b at 3 is not.
TEST_F(AlarmTest, AckAllAcknowledgesWithTheTextFour) {
  host.answers["TG '1' 'alm_a' 'value'"] = "value=1";
  host.answers["TG '1' 'alm_b' 'value'"] = "value=3";
  host.controlEvent("3", "AckAll", "anything=at.all");
  EXPECT_EQ(sent(), (V{"XI '1' 'alm_'", "TP 'alarm=4' '1' 'alm_a'", "TG '1' 'alm_a' 'value'",
                       "TP 'value=4' '1' 'alm_a'", "TP 'alarm=4' '1' 'alm_b'", "TG '1' 'alm_b' 'value'"}));
  EXPECT_EQ(host.ledger().outstanding(), 0u);
}

// Only a state one character long carries a level, so "12" sets no value although it is a number.
TEST_F(AlarmTest, StatesWithoutALevelSetOnlyAlarm) {
  for (const char *state : {"", "hi", "ackk", "12"}) {
    component->alarmAction(state);
    EXPECT_EQ(sent(), (V{"XI '1' 'alm_'", "TP 'alarm=" + std::string(state) + "' '1' 'alm_a'",
                         "TP 'alarm=" + std::string(state) + "' '1' 'alm_b'"}))
        << state;
  }
  // A message without "=" has an empty value and acts as the empty state.
  host.controlEvent("1", "ActionAll", "alarm");
  EXPECT_EQ(sent(), (V{"XI '1' 'alm_'", "TP 'alarm=' '1' 'alm_a'", "TP 'alarm=' '1' 'alm_b'"}));
}

TEST_F(AlarmTest, OneCharacterStatesTakeTheirIntegerValue) {
  // One character that is not a digit converts to 0: a level like any other.
  for (const char *state : {"0", "x", "-"}) {
    component->alarmAction(state);
    const std::string alarm = "TP 'alarm=" + std::string(state) + "' '1' ";
    EXPECT_EQ(sent(), (V{"XI '1' 'alm_'", alarm + "'alm_a'", "TP 'value=0' '1' 'alm_a'", alarm + "'alm_b'",
                         "TP 'value=0' '1' 'alm_b'"}))
        << state;
  }
}

// "alm_a,," splits into three items, and the two empty ones are addressed as ''.
TEST_F(AlarmTest, EmptyItemsOfTheListAreControlsToo) {
  host.answers["XI '1' 'alm_'"] = "alm_a,,";
  component->alarmAction("hi");
  EXPECT_EQ(sent(), (V{"XI '1' 'alm_'", "TP 'alarm=hi' '1' 'alm_a'", "TP 'alarm=hi' '1' ''",
                       "TP 'alarm=hi' '1' ''"}));
}

// A null or empty answer means no controls at all, not one control with an empty name.
TEST_F(AlarmTest, NoIndicatorsNoPropertyCommands) {
  for (std::optional<std::string> list : {std::optional<std::string>(), std::optional<std::string>("")}) {
    host.answers["XI '1' 'alm_'"] = list;
    component->alarmAction("2");
    EXPECT_EQ(sent(), (V{"XI '1' 'alm_'"}));
  }
}

} // namespace
} // namespace vorn_test
