// A small component that keeps every rule, for the checker's own tests. Each broken component
// derives from it and breaks one rule; VORN_COMPONENT_EXPORT gives the library its export.
#ifndef VORN_TESTS_HOST_CHECK_PLAIN_COMPONENT_H
#define VORN_TESTS_HOST_CHECK_PLAIN_COMPONENT_H

#include "vorn_component_export.h"

#include "vorn_script_helper.h"

class plain_component : public vorn_script_helper {
public:
  plain_component(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    panelShow("1", "plain.vorn_ui", "");
  }
  void controlEvent(control_notice *notice) override {
    vorn_string text;
    textGet("text", notice->panel(), "11", text);
    textPut("text", text, notice->panel(), "21");
    for (const vorn_string &id : controlList("1", "alm_"))
      textPut("seen", id, "1", "22");
  }
  int event1(record_notice *) override { return 0; }
  vorn_string parentRequest(parent_notice *notice) override {
    if (notice->command() == "return")
      return vorn_string("value=") + notice->value();
    return vorn_string();
  }
  void numberedEvent(int id) override { sendEt(id); }
};

#endif
