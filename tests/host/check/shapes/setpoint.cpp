// A component that reads what the user typed: "apply" adds the amount field's number to its total.
// Its faults sit behind a value typed into the field (a `set` step), beyond a threshold it compares
// against.
#include "shape_faults.h"
#include "vorn_component_export.h"
#include "vorn_script_helper.h"

#define setpoint_leaks_over_500 1 // 64 bytes lost on every apply of an amount over 500
#define setpoint_as_on_negative 2 // AS sent on an apply of a negative amount

class Setpoint : public vorn_script_helper {
public:
  Setpoint(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    panelShow("1", "setpoint.vorn_ui", "");
  }

  void controlEvent(control_notice *notice) override {
    if (notice->panel() != "1" || notice->id() != "apply")
      return;
    vorn_string text;
    textGet("text", "1", "amount", text);
    int amount = 0;
    if (!text.toInt(amount))
      return;
#if SHAPE_FAULT == setpoint_leaks_over_500
    if (amount > 500)
      shape::lose(64);
#endif
#if SHAPE_FAULT == setpoint_as_on_negative
    if (amount < 0 && host != nullptr)
      host->callback(const_cast<char *>("AS"), 0);
#endif
    if (amount > 0 && amount <= 1000)
      total += amount;
    textPut("text", vorn_string(total, 0, 0, 10), "1", "total");
  }

  vorn_string parentRequest(parent_notice *notice) override { return shape::offered(notice, "total", total); }
  void numberedEvent(int id) override { sendEt(id); }
  int event1(record_notice *) override { return 0; }

private:
  int total = 0;
};

VORN_COMPONENT_EXPORT(Setpoint)
