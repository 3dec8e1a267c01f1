// A thermostat: panel 1 moves a set point up and down; its second panel, shown only after a click
// on "settings", sets the highest set point allowed. Its parent may set the point (target=N) and
// read it. Each fault sits behind the second panel or a value compared against.
#include <cstring>

#include "shape_faults.h"
#include "vorn_component_export.h"
#include "vorn_script_helper.h"

#define thermostat_keeps_limit 1    // the TG answer of "limit" never handed back, on apply
#define thermostat_leaks_on_apply 2 // 32 bytes lost on every apply
#define thermostat_crash_over 3     // a null write on "up" once the point passed the limit

class Thermostat : public vorn_script_helper {
public:
  Thermostat(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    panelShow("1", "thermostat.vorn_ui", "");
  }

  void controlEvent(control_notice *notice) override {
    const vorn_string panel = notice->panel(), id = notice->id();
    if (notice->command() != "click")
      return;
    if (panel == "1" && id == "up") {
#if SHAPE_FAULT == thermostat_crash_over
      if (target > limit)
        shape::crash();
#endif
      if (target < limit)
        ++target;
      show();
    } else if (panel == "1" && id == "down") {
      --target;
      show();
    } else if (panel == "1" && id == "settings") {
      panelShow("2", "thermostat_settings.vorn_ui", "");
    } else if (panel == "2" && id == "apply") {
      applyLimit();
    }
  }

  vorn_string parentRequest(parent_notice *notice) override {
    const vorn_string command = notice->command();
    if (command == "target") {
      int n = 0;
      if (notice->value().toInt(n))
        target = n; // the parent may set any point; "up" keeps to the limit
      show();
    } else if (command == "return" && notice->value() == "target") {
      return "target=" + vorn_string(target, 0, 0, 10);
    } else if (command == "_commands") {
      return "target=[number]\nreturn=target";
    }
    return vorn_string();
  }

  void numberedEvent(int id) override { sendEt(id); }
  int event1(record_notice *) override { return 0; }

private:
  void show() { textPut("text", vorn_string(target, 0, 0, 10), "1", "target"); }

  void applyLimit() {
#if SHAPE_FAULT == thermostat_leaks_on_apply
    shape::lose(32);
#endif
#if SHAPE_FAULT == thermostat_keeps_limit
    if (const char *answer = shape::askedByHand(host, "TG '2' 'limit' 'text'")) {
      vorn_string name, value;
      vorn_string(answer).split('=', name, value);
      value.toInt(limit);
    }
#else
    vorn_string text;
    textGet("text", "2", "limit", text);
    int n = 0;
    if (text.toInt(n))
      limit = n;
#endif
  }

  int target = 20, limit = 30;
};

VORN_COMPONENT_EXPORT(Thermostat)
