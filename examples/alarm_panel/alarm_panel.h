// AlarmPanel: a script component whose panel 1 carries alarm indicators ("alm_" controls) and the
// two controls that drive them all: "ActionAll" (its event "alarm=STATE" sets a state) and "AckAll"
// (acknowledges). The helper's alarm fan-out does the work; the component switches it on.
// Its parent can set a state too: the request "alarm=STATE".
#ifndef ALARM_PANEL_H
#define ALARM_PANEL_H

#include "vorn_script_helper.h"

class AlarmPanel : public vorn_script_helper {
public:
  // Shows panel 1 from "p1.vorn_ui" in `path`. `host` may be null; not owned.
  AlarmPanel(vorn_client_callback *host, const char *path);

  void controlEvent(control_notice *notice) override;
  int event1(record_notice *notice) override;
  vorn_string parentRequest(parent_notice *notice) override;
  void numberedEvent(int id) override;
};

#endif
