// The alarm fan-out: "ActionAll" sets a state on every "alm_" indicator of panel 1, "AckAll"
// acknowledges them all. Active only while `handleAlarms` is set.
#include "vorn_script_helper.h"

namespace {
const int acknowledge = 4; // the level of "ack", and of the one-character state "4"
const int no_level = -1;   // states that only set "alarm"
} // namespace

void vorn_script_helper::interceptAlarm(control_notice *notice) {
  const vorn_string id = notice->id();
  if (id == "ActionAll" && notice->command() == "alarm")
    alarmAction(notice->value());
  else if (id == "AckAll")
    alarmAction(vorn_string(acknowledge, 0, 0, 10));
  else
    controlEvent(notice);
}

void vorn_script_helper::alarmAction(const vorn_string &state) {
  int level = no_level;
  if (state == "ack")
    level = acknowledge;
  else if (state.length() == 1)
    level = state.toInt();

  const vorn_string panel(1, 0, 0, 10);
  vorn_stringlist indicators = controlList(panel, "alm_");
  for (vorn_stringlistIterator it = indicators.begin(); it != indicators.end(); ++it) {
    const vorn_string &control = *it;
    textPut("alarm", state, panel, control);
    if (level == acknowledge) {
      // Acknowledging resets levels outside 0 and 2 to 5 to the acknowledged level.
      vorn_string read;
      textGet("value", panel, control, read);
      const int v = read.toInt();
      if (v == 1 || v < 0 || v > 5)
        textPut("value", vorn_string(acknowledge, 0, 0, 10), panel, control);
    } else if (level != no_level) {
      textPut("value", vorn_string(level, 0, 0, 10), panel, control);
    }
  }
}
