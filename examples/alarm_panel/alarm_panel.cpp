#include "alarm_panel.h"

AlarmPanel::AlarmPanel(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
  handleAlarms = true;
  panelShow(vorn_string(1, 0, 0, 10), "p1.vorn_ui", "");
}

// "ActionAll" and "AckAll" are taken by the alarm fan-out before this; other controls do nothing.
void AlarmPanel::controlEvent(control_notice *) {}

int AlarmPanel::event1(record_notice *) { return 0; }

vorn_string AlarmPanel::parentRequest(parent_notice *notice) {
  const vorn_string command = notice->command();
  if (command == "alarm") {
    alarmAction(notice->value());
  } else if (command == "_commands") {
    vorn_stringlist items;
    items << vorn_string("alarm=[state]");
    return items.toString('\n');
  }
  return vorn_string();
}

void AlarmPanel::numberedEvent(int) {}
