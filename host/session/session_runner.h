// session_runner: carries out session steps with a component loaded into the reference host, and
// checks the expectations. The transcript goes to a sink as it happens; every failure is also
// written, one line each, to an error stream.
#ifndef VORN_HOST_SESSION_RUNNER_H
#define VORN_HOST_SESSION_RUNNER_H

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "link/component_library.h"
#include "panel/panel_host.h"
#include "session/session.h"
#include "session/transcript_sink.h"

namespace vorn_host {

class session_runner {
public:
  session_runner(transcript_sink &sink, std::ostream &errors);

  // Loads `library` and creates its component with `path`. False, after one line on the error
  // stream, when the library cannot be loaded; a library whose export gives no component counts as
  // a failed step.
  bool start(const std::string &library, const std::string &path);
  // Carries out one step; `where` ("file:line") names it in the transcript and in errors.
  void run(const session_step &step, const std::string &where);
  // Deletes the component if it is still there and writes the summary.
  run_summary finish();

  panel_host &host() { return host_; }

private:
  // Passes the host link's reports on to the sink; warnings go to the error stream as well
  // (breaches are listed there at the end).
  class link_reports : public message_sink {
  public:
    link_reports(transcript_sink &sink, std::ostream &errors) : sink_(sink), errors_(errors) {}
    void entry(const message &m) override;
    void reply(const std::optional<std::string> &text) override { sink_.reply(text); }

  private:
    transcript_sink &sink_;
    std::ostream &errors_;
  };

  void act(const session_step &step, const std::string &where);
  void check(const session_step &step, const std::string &where);
  void fail(const std::string &where, const std::string &text);
  void expectation(const session_step &step, const std::string &where, bool met, const std::string &detail);
  // The next command sent since the last action that no "expect sent" has taken yet, or null.
  const message *nextCommand();
  void rawMessage(const session_step &step);

  transcript_sink &sink_;
  std::ostream &errors_;
  component_library library_; // outlives host_, which deletes the component
  link_reports reports_;      // outlives host_, which reports to it until the end
  panel_host host_;
  std::size_t cursor_ = 0; // transcript entries before it are taken by "expect sent"
  std::optional<std::string> lastReply_;
  bool finished_ = false;
  run_summary summary_;
};

} // namespace vorn_host

#endif
