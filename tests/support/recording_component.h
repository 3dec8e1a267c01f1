// A script component for tests: records each handler call, replies to parent requests from a field,
// and can switch the alarm fan-out on.
#ifndef VORN_TESTS_RECORDING_COMPONENT_H
#define VORN_TESTS_RECORDING_COMPONENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "vorn_script_helper.h"

namespace vorn_test {

class recording_component : public vorn_script_helper {
public:
  recording_component(vorn_client_callback *host, const char *path, bool alarms = false)
      : vorn_script_helper(host, path) {
    handleAlarms = alarms;
  }

  std::vector<std::string> calls; // one line per handler call, with what its notice showed
  std::string reply;              // what parentRequest answers

  void controlEvent(control_notice *n) override {
    calls.push_back("control " + text(n->panel()) + " " + text(n->id()) + " " + text(n->command()) + "=" +
                    text(n->value()));
  }
  int event1(record_notice *n) override {
    calls.push_back("event1 " + datum(n));
    return 0;
  }
  vorn_string parentRequest(parent_notice *n) override {
    calls.push_back("request " + text(n->command()) + "=" + text(n->value()));
    return vorn_string(reply.c_str());
  }
  void event7(record_notice *n) override { calls.push_back("event7 " + datum(n)); }
  void numberedEvent(int id) override { calls.push_back("numbered " + std::to_string(id)); }
  void event6(record_notice *n) override { calls.push_back("event6 " + datum(n)); }

private:
  static std::string text(const vorn_string &s) { return std::string(s.data(), s.length()); }
  static std::string datum(record_notice *n) {
    return std::to_string(reinterpret_cast<uintptr_t>(n->data()));
  }
};

} // namespace vorn_test

#endif
