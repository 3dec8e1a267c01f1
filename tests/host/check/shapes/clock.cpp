// A clock driven by numbered events: 1 ticks a second, 2 resets, 77 rings the alarm; the time is
// shown on its panel and answered to return=time. Its faults sit behind event numbers it compares
// against, which only its comparisons tell.
#include "shape_faults.h"
#include "vorn_component_export.h"
#include "vorn_script_helper.h"

#define clock_leaks_on_alarm 1 // 2 KB lost on every alarm
#define clock_hangs_on_13 2    // never returns from event 13 once it has ticked

class Clock : public vorn_script_helper {
public:
  Clock(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    panelShow("1", "clock.vorn_ui", "");
  }

  void numberedEvent(int id) override {
    if (id == 1) {
      ++seconds;
    } else if (id == 2) {
      vorn_string shown; // the time as shown before the reset
      textGet("text", "1", "time", shown);
      seconds = 0;
    } else if (id == 77) {
#if SHAPE_FAULT == clock_leaks_on_alarm
      shape::lose(2048);
#endif
      sendEt(77);
    }
#if SHAPE_FAULT == clock_hangs_on_13
    if (id == 13 && seconds > 0) {
      volatile bool forever = true;
      while (forever) {
      }
    }
#endif
    textPut("text", vorn_string(seconds, 0, 0, 10), "1", "time");
  }

  vorn_string parentRequest(parent_notice *notice) override {
    return shape::offered(notice, "time", seconds);
  }

  void controlEvent(control_notice *) override {}
  int event1(record_notice *) override { return 0; }

private:
  int seconds = 0;
};

VORN_COMPONENT_EXPORT(Clock)
