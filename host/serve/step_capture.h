// step_capture: what the step being carried out made the component send and reply, taken from the
// transcript as it is written (a sink beside the page's and the terminal's), so nothing is scanned
// again after the step.
#ifndef VORN_HOST_SERVE_STEP_CAPTURE_H
#define VORN_HOST_SERVE_STEP_CAPTURE_H

#include <optional>
#include <string>
#include <vector>

#include "message_types.h"
#include "session/transcript_sink.h"

namespace vorn_host {

class step_capture : public transcript_sink {
public:
  // Forgets the last step's: what follows is the next step's.
  void start() {
    commands.clear();
    lastReply.reset();
  }
  void entry(const message &m) override {
    if (m.way == direction::to_host && m.type == vorn_msg_command && m.data)
      commands.push_back(*m.data);
  }
  void reply(const std::optional<std::string> &text) override { lastReply = text; }
  void begin(const std::string &, const std::string &) override {}
  void step(const std::string &, const std::string &) override {}
  void expectation(const std::string &, const std::string &, bool, const std::string &) override {}
  void stepError(const std::string &, const std::string &) override {}
  void panelShown(const panel &) override {}
  void summary(const run_summary &) override {}

  std::vector<std::string> commands;    // the command texts sent, in order
  std::optional<std::string> lastReply; // to the last request of the step
};

} // namespace vorn_host

#endif
