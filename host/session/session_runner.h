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

// Told around each call into the component (its creation, a step that reaches it, its deletion),
// e.g. to flush the outputs and arm a component_guard with the report of a fault there (fault_report).
class step_watch {
public:
  virtual ~step_watch() = default;
  // `where` names the step as the transcript does ("" for what the host does by itself); `place` says
  // where in words ("at FILE:LINE", "while the component was created"); `soFar` is the summary now.
  virtual void entering(const std::string &where, const std::string &place, const run_summary &soFar) = 0;
  virtual void left() = 0;
};

// How strict the runner is about a person's mistakes at the prompt.
struct runner_options {
  // A failed "expect sent" leaves the command to be compared again (a corrected retry).
  bool retryFailedSent = false;
  // An event names a shown panel and one of its controls, as "set" does.
  bool eventNeedsControl = false;
  // The host's transcript keeps every message of the run; when false it is emptied at each step
  // that acts, keeping only what that step's expectations read (a host that runs for days).
  bool keepsTranscript = true;
};

class session_runner {
public:
  session_runner(transcript_sink &sink, std::ostream &errors, runner_options options = {});

  // Loads `library` and creates its component with `path`. False, after one line on the error
  // stream, when the library cannot be loaded; a library whose export gives no component counts as
  // a failed step.
  bool start(const std::string &library, const std::string &path);
  // Creates the component again after a "delete" (`where` names the request). False when one is there.
  bool create(const std::string &where);
  // Deletes the component if it is there, loads the library again (rebuilt, say) and creates the
  // component. False, after one line on the error stream, when the library cannot be loaded.
  bool reload(const std::string &where);
  // Called around every call into the component from now on (null: none).
  void watch(step_watch *w) { watch_ = w; }
  // Carries out one step; `where` ("file:line") names it in the transcript and in errors.
  void run(const session_step &step, const std::string &where);
  // Deletes the component if it is still there, unloads the library and writes the summary. Loading
  // and unloading are watched as every call into the component is (step_watch).
  run_summary finish();
  // The summary so far, with the ownership rules broken and the layouts not read until now.
  run_summary current() const;

  panel_host &host() { return host_; }
  const panel_host &host() const { return host_; }

private:
  // Passes the host link's reports on to the sink; warnings go to the error stream as well
  // (breaches are listed there at the end).
  class link_reports : public message_sink {
  public:
    link_reports(transcript_sink &sink, std::ostream &errors, const std::string &where)
        : sink_(sink), errors_(errors), where_(where) {}
    void entry(const message &m) override;
    void reply(const std::optional<std::string> &text) override { sink_.reply(text); }
    // Where each breach so far was found ("file:line", or "vorn-host" outside any step).
    const std::vector<std::string> &breachPlaces() const { return breachPlaces_; }

  private:
    std::string place() const { return where_.empty() ? std::string("vorn-host") : where_; }
    transcript_sink &sink_;
    std::ostream &errors_;
    const std::string &where_; // the step being carried out: the runner's
    std::vector<std::string> breachPlaces_;
  };

  void act(const session_step &step, const std::string &where);
  void check(const session_step &step, const std::string &where);
  void fail(const std::string &where, const std::string &text);
  void expectation(const session_step &step, const std::string &where, bool met, const std::string &detail);
  // The next command sent since the last action that no "expect sent" has taken yet, or null.
  const message *nextCommand();
  void rawMessage(const session_step &step);
  void createComponent(const std::string &where, const std::string &place);
  void destroyComponent(const std::string &where, const std::string &place);
  // Runs `call` into the component between the watch's entering() and left().
  template <typename Call> void inComponent(const std::string &where, const std::string &place, Call call);

  transcript_sink &sink_;
  std::ostream &errors_;
  runner_options options_;
  step_watch *watch_ = nullptr;
  std::string libraryFile_, path_;
  std::string where_;         // the step being carried out, for the error stream's lines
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
