// panel_driver: the component as the page drives it. It lives on the component thread (every call
// is made there): it loads the library, creates the component with a session runner, turns each of
// the page's actions into session lines, parses them as a session file would be and runs them, and
// keeps what each step sent and replied so that what was done can be saved as a passing session.
// Its calls are watched by the session layer's component_guard, as `vorn-host run`'s are: a crash
// is caught (catchingCrashes), reported and the component abandoned; an exit() is reported as
// `run` reports it (fault_report) and ends the host.
#ifndef VORN_HOST_SERVE_PANEL_DRIVER_H
#define VORN_HOST_SERVE_PANEL_DRIVER_H

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "serve/component_thread.h"
#include "serve/event_hub.h"
#include "serve/page_transcript.h"
#include "session/component_guard.h"
#include "session/fault_report.h"
#include "session/session.h"
#include "session/session_runner.h"

namespace vorn_host {

class panel_driver {
public:
  // `terminal` gets the transcript as `run` prints it, `errors` the warnings and faults;
  // `terminalFd` and `errorsFd` are the files under them, for the report of an exit() (-1: none).
  panel_driver(event_hub &hub, std::ostream &terminal, std::ostream &errors, std::string library,
               std::string path, int terminalFd = -1, int errorsFd = -1);
  ~panel_driver();

  // Loads the library and creates the component. False when the library cannot be loaded.
  bool start();
  // One action of the page (docs/serve.md lists them): {"op": "event", "panel", "control", "text"},
  // "type" (panel, control, value), "request" (text), "numbered" (number), "step" (line), "delete",
  // "create", "reload". Bad input changes nothing and gives the reason.
  job_result perform(const nlohmann::json &action);
  // A step of a session file given at start, `where` naming its line. After a crash in it, or when
  // there is no component to take it, the steps after it cannot be played either.
  enum class play_outcome { carried_out, crashed, not_played };
  play_outcome play(const session_step &step, const std::string &where);
  // Tells the page and the terminal that the last `count` of the `total` steps of session `file` were
  // not played, and counts the run as failed.
  void notPlayed(const std::string &file, std::size_t count, std::size_t total);
  // What was done with the component now loaded, as a session file that `vorn-host run` replays.
  std::string savedSession() const;
  // Deletes the component if it is there and writes the summary.
  void finish();
  // True when no component crashed and the last one's summary passed (no rule broken, no step failed).
  bool passed() const { return crashes_ == 0 && lastPassed_ && !unplayed_; }
  int crashes() const { return crashes_; }
  // Publishes the status (component live, deleted, crashed...) with `detail`.
  void publishStatus(const std::string &detail = std::string());

private:
  // A step carried out, with what it made the component send and reply.
  struct done_step {
    std::string line;
    std::vector<std::string> sent;
    bool request = false;
    std::optional<std::string> reply;
    std::string fault; // the crash it ended in, if any
  };

  job_result runLines(const std::vector<std::string> &lines);
  // Runs a parsed step; false when the component crashed in it.
  bool runStep(const session_step &step, const std::string &where);
  job_result createAgain(bool reloadLibrary);
  // Makes a new runner, loads the library and creates the component.
  bool createRunner();
  // After a creation whose commands follow transcript entry `before`: a new life, or a library that
  // did not load (`created` false), or a crash there. False when the library did not load.
  bool lifeBegun(std::size_t before, bool created, int signal);
  // A fatal signal in the call at `place` ("at page:3", "while its library was unloaded at ..."): told
  // on the page and the terminal, and the component abandoned.
  void crashed(int signal, const std::string &place);
  // Ends the runner: the component deleted if it is there, the library unloaded. False when it crashed
  // there (told, and the runner abandoned).
  bool endRunner();
  // The commands the component sent from transcript entry `before` on.
  std::vector<std::string> commandsSince(std::size_t before) const;
  // The control named by the action, or null with the reason in `error`.
  const control *findControl(const nlohmann::json &action, std::string &panelId, std::string &controlId,
                             std::string &error);
  void flushErrors();

  event_hub &hub_;
  std::ostream &errors_;
  // Arms the guard around each call as `run` does, and keeps where the call is, for the page.
  class step_faults : public step_watch {
  public:
    explicit step_faults(component_guard &guard) : report(guard) {}
    void entering(const std::string &where, const std::string &at, const run_summary &soFar) override {
      place = at;
      report.entering(where, at, soFar);
    }
    void left() override { report.left(); }
    fault_report report;
    std::string place; // of the call last entered: "at page:3"
  };
  // Tells the page that the component ended the process, before the guard ends it.
  void exited(const char *description);

  component_guard guard_{0}; // no time limit: a hang is reported by the server and waited out
  step_faults faults_{guard_};
  std::string library_, path_;
  page_transcript page_;
  text_transcript terminal_;
  transcript_tee sinks_;
  std::ostringstream runnerErrors_; // the runner's error lines, passed on after each step
  std::unique_ptr<session_runner> runner_;
  std::unique_ptr<session_parser> parser_;
  std::vector<std::string> creationSent_; // what creating the component sent
  std::vector<done_step> done_;           // since the component now loaded was created
  int lives_ = 0;                         // components created so far
  int pageSteps_ = 0;
  int crashes_ = 0;
  bool lastPassed_ = true;
  bool unplayed_ = false;            // steps of the session given at start were left out
  std::string state_ = "not loaded"; // live, deleted, crashed, not loaded, ended (by an exit())
  nlohmann::json lastStatus_;        // as last published
};

} // namespace vorn_host

#endif
