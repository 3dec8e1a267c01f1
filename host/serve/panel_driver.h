// panel_driver: the component as the page drives it. It lives on the component thread (every call
// is made there): it loads the library, creates the component with a session runner, reads each of
// the page's actions into session steps (action_steps) and runs them, and keeps what each step sent
// and replied (session_record) so that what was done can be saved as a passing session. The page is
// told what changed as it changes: transcript lines and panel changes (page_transcript, an observer
// of the panel host), the status when it differs.
// Its calls, the library's loading and unloading among them, are watched by the session layer's
// component_guard, as `vorn-host run`'s are: a crash is caught (catchingCrashes), reported and the
// component abandoned; an exit() is reported as `run` reports it (fault_report) and ends the host.
#ifndef VORN_HOST_SERVE_PANEL_DRIVER_H
#define VORN_HOST_SERVE_PANEL_DRIVER_H

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "serve/component_life.h"
#include "serve/component_thread.h"
#include "serve/event_hub.h"
#include "serve/page_transcript.h"
#include "serve/session_record.h"
#include "serve/step_capture.h"
#include "session/component_guard.h"
#include "session/fault_report.h"
#include "session/session.h"
#include "session/session_runner.h"

namespace vorn_host {

class panel_driver {
public:
  // `terminal` gets the transcript as `run` prints it, `errors` the warnings and faults;
  // `terminalFd` and `errorsFd` are the files under them, for the report of an exit() (-1: none).
  // The saved record keeps up to `recordBytes` bytes.
  panel_driver(event_hub &hub, std::ostream &terminal, std::ostream &errors, std::string library,
               std::string path, int terminalFd = -1, int errorsFd = -1,
               std::size_t recordBytes = 8 * 1024 * 1024);
  ~panel_driver();

  // Loads the library and creates the component. False when the library cannot be loaded.
  bool start();
  // One action of the page (action_steps.h lists them). Bad input changes nothing and gives the
  // reason.
  job_result perform(const nlohmann::json &action);
  enum class play_outcome { carried_out, crashed, not_played };
  // A step of a session file given at start, `where` naming its line. After a crash in it, or when
  // there is no component to take it, the steps after it cannot be played either.
  play_outcome play(const session_step &step, const std::string &where);
  // Tells the page and the terminal that the last `count` of the `total` steps of session `file` were
  // not played, and counts the run as failed.
  void notPlayed(const std::string &file, std::size_t count, std::size_t total);
  // What was done with the component now loaded, as a session file that `vorn-host run` replays.
  std::string savedSession() const;
  // The library's file was replaced by a build (serve --watch): said on the page, then the library is
  // loaded again and the component created, as the page's Reload does; the transcript goes on.
  job_result rebuilt();
  // Deletes the component if it is there, unloads the library and writes the summary.
  void finish();
  // True when no component crashed, the last one's summary passed (no rule broken, no step failed)
  // and every step of the session given at start was played.
  bool passed() const { return crashes_ == 0 && lastPassed_ && !unplayed_; }
  int crashes() const { return crashes_; }
  // Publishes the status (component live, deleted, crashed...) with `detail`.
  void publishStatus(const std::string &detail = std::string());

private:
  job_result createAgain(bool reloadLibrary);
  job_result runSteps(const std::vector<session_step> &steps);
  // Runs a step and records it; false when the component crashed in it.
  bool runStep(const session_step &step, const std::string &where);
  // Makes a new runner, loads the library and creates the component. False when it did not load.
  bool createRunner();
  // After a creation (`created` false: the library did not load; `signal`: a crash there). False
  // when the library did not load.
  bool lifeBegun(bool created, int signal);
  // A fatal signal in the call at `place` ("at page:3", "while its library was unloaded at ..."):
  // told on the page and the terminal, and the component abandoned.
  void crashed(int signal, const std::string &place);
  // Ends the runner: the component deleted if it is there, the library unloaded. False when it
  // crashed there (told, and the runner abandoned).
  bool endRunner();
  // Tells the page that the component ended the process, before the guard ends it.
  void exited(const char *description);
  void flushErrors();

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

  event_hub &hub_;
  std::ostream &errors_;
  component_guard guard_{0}; // no time limit: a hang is reported by the server and waited out
  step_faults faults_{guard_};
  std::string library_, path_;
  page_transcript page_;
  text_transcript terminal_;
  step_capture capture_;
  transcript_tee sinks_;
  std::ostringstream runnerErrors_; // the runner's error lines, passed on after each step
  std::unique_ptr<session_runner> runner_;
  session_record record_; // since the component now loaded was created
  component_life life_ = component_life::not_loaded;
  int lives_ = 0; // components created so far
  int pageSteps_ = 0;
  int crashes_ = 0;
  bool lastPassed_ = true;
  bool unplayed_ = false;     // steps of the session given at start were left out
  std::string notice_;        // the status's detail when a change gives none: the last rebuild
  nlohmann::json lastStatus_; // as last published
};

} // namespace vorn_host

#endif
