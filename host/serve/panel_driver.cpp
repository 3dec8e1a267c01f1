/*
 * Drives one loaded component from page actions or session-file steps, and reports the outcome to
 * the page, the terminal and a saved record. An action is read into steps, and each step runs
 * under a crash guard while its commands and reply are captured for the answer and the record.
 * life_ is the state shared by these paths: it decides which actions are accepted, and it changes
 * after a creation, a deletion, a failed load or a crash. A crashed component is set aside, and
 * only a reload, with a new runner, leads on from there.
 */
#include "serve/panel_driver.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "link/default_path.h"
#include "serve/action_steps.h"
#include "text/display_text.h"

namespace vorn_host {

using nlohmann::json;

namespace {
job_result refused(std::string why) { return {false, std::move(why), json::object()}; }

// The components that crashed: beyond use, never called or deleted again, but kept here rather
// than lost (a leak checker sees them held, not leaked). Raw pointers, owned by no one on purpose:
// neither they nor the list is ever freed (a static list's destructor at exit would lose them).
std::vector<vorn_client_callback *> &abandonedComponents() {
  static auto *all = new std::vector<vorn_client_callback *>();
  return *all;
}

// The runners whose component or library crashed as it was deleted or unloaded, kept for the same
// reason (the library is never unloaded again).
std::vector<session_runner *> &abandonedRunners() {
  static auto *all = new std::vector<session_runner *>();
  return *all;
}

// A raw step numbered 3 counts as a request too, so runSteps gives it a reply field and runStep
// records it as one.
bool isRequest(const session_step &step) {
  return step.kind == step_kind::request || (step.kind == step_kind::raw && step.number == 3);
}
} // namespace

panel_driver::panel_driver(event_hub &hub, std::ostream &terminal, std::ostream &errors, std::string library,
                           std::string path, int terminalFd, int errorsFd, std::size_t recordBytes)
    : hub_(hub), errors_(errors), library_(std::move(library)), path_(std::move(path)), page_(hub),
      terminal_(terminal), record_(path_, recordBytes) {
  // The runner writes to sinks_ alone, so anything missing from this list would see none of its
  // output.
  sinks_.add(page_);
  sinks_.add(terminal_);
  sinks_.add(capture_);
  faults_.report.addText(terminal, terminalFd);
  faults_.report.addErrors(errors, errorsFd);
  guard_.onExit([this](const char *description) { exited(description); });
}

void panel_driver::exited(const char *description) {
  const std::string text = std::string(description) + " " + faults_.place + "; vorn-host serve ends";
  page_.hostLine("   !! " + text, "fault");
  life_ = component_life::ended;
  publishStatus(text);
  // The page's channels write what was published on their own threads: a moment for them before
  // the process ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

panel_driver::~panel_driver() { finish(); }

void panel_driver::flushErrors() {
  // The buffer is emptied before the text is passed on, so a later flush can't print the same
  // lines twice. It is called after crashes as well, to keep what the runner wrote before the
  // signal.
  const std::string text = runnerErrors_.str();
  runnerErrors_.str(std::string());
  errors_ << text << std::flush;
}

void panel_driver::publishStatus(const std::string &detail) {
  json status = {{"library", displayText(library_)},
                 {"path", displayText(path_)},
                 {"component", lifeName(life_)},
                 {"detail", displayText(detail.empty() ? notice_ : detail)},
                 {"lives", lives_}};
  if (status == lastStatus_)
    return; // pages are told of changes only
  // Copied before the publish below, which moves status away.
  lastStatus_ = status;
  hub_.publish({{"kind", "status"}, {"status", std::move(status)}});
}

bool panel_driver::start() { return createRunner(); }

bool panel_driver::createRunner() {
  runner_options options;
  options.keepsTranscript = false; // a long run keeps only what the current step's checks read
  runner_ = std::make_unique<session_runner>(sinks_, runnerErrors_, options);
  // Attached before the library is started: a crash during loading is reported with faults_.place,
  // which this watcher fills in.
  runner_->watch(&faults_);
  runner_->host().observePanels(&page_);
  hub_.publish({{"kind", "panels"}, {"panels", json::array()}});
  // Restarted just before the creation, because lifeBegun opens the record with the commands
  // captured here.
  capture_.start();
  // Stays false if the guarded call crashes, so false alone doesn't mean a failed load; lifeBegun
  // reads the signal too.
  bool loaded = false;
  const int signal = guard_.catchingCrashes([&] { loaded = runner_->start(library_, path_); });
  return lifeBegun(loaded, signal);
}

bool panel_driver::lifeBegun(bool created, int signal) {
  flushErrors();
  if (!created && signal == 0) {
    record_.begin({});
    life_ = component_life::not_loaded;
    page_.hostLine("   ERROR the library could not be loaded; rebuild it and reload", "error");
    publishStatus("the library could not be loaded");
    return false;
  }
  // A creation that crashed still counts as a life and still begins a record. The result is then
  // true, as the library did load or at least did not refuse to, so callers must look at life_ to
  // learn of the crash.
  ++lives_;
  record_.begin(capture_.commands);
  if (signal != 0) {
    crashed(signal, faults_.place);
    return true;
  }
  // A creation can return normally and leave no component; that is treated as deleted, so a later
  // create is accepted.
  life_ = runner_->host().component() != nullptr ? component_life::live : component_life::deleted;
  publishStatus();
  return true;
}

void panel_driver::crashed(int signal, const std::string &place) {
  // The component is taken from the runner first, so that ending or replacing the runner can't
  // delete it. There may be none, for example when the crash came before the host held one.
  if (runner_->host().component() != nullptr)
    abandonedComponents().push_back(runner_->host().detach().release()); // never to be deleted
  life_ = component_life::crashed;
  // Never lowered, so one crash makes passed() false for the rest of the run, even after a good
  // reload.
  ++crashes_;
  const std::string text = "the component crashed: " + signalName(signal) + " " + place +
                           "; it is abandoned, not deleted: reload the library to go on";
  page_.hostLine("   !! " + text, "fault");
  flushErrors();
  errors_ << "vorn-host serve: " << text << std::endl;
  publishStatus(text);
}

job_result panel_driver::createAgain(bool reloadLibrary) {
  // Create is accepted only after a deletion, while reload is accepted in every state.
  if (!reloadLibrary && life_ != component_life::deleted)
    return refused(life_ == component_life::live
                       ? "the component is there; delete it first, or reload the library"
                   : life_ == component_life::crashed ? "the component crashed; reload the library to go on"
                                                      : "the library is not loaded; rebuild it and reload");
  if (!runner_ || life_ == component_life::crashed || life_ == component_life::not_loaded) {
    // A crash may have left the runner's ledger and link mid-call: a new runner starts clean.
    if (runner_) {
      page_.hostLine("-- the library is loaded again", "step");
      // On failure runner_ is left null, so the next reload skips this block and goes straight to
      // createRunner.
      if (!endRunner()) // it unloads the library, so that a rebuilt one is read afresh
        return refused("the component crashed as it was deleted or its library unloaded; reload to go on");
    }
    if (!createRunner())
      return refused("the library could not be loaded");
  } else {
    // Only a reload gets here with a live component, since create was refused above.
    if (life_ ==
        component_life::live) { // deleted as a step of its own, so that its AS is not the next life's
      session_step remove;
      remove.kind = step_kind::remove;
      remove.source = "delete";
      const job_result deleted = runSteps({remove});
      if (!deleted.ok)
        return deleted;
    }
    // The counter runs on across lives, so a place such as page:7 names one step in the whole run.
    const std::string where = "page:" + std::to_string(++pageSteps_);
    capture_.start();
    bool created = false;
    const int signal = guard_.catchingCrashes(
        [&] { created = reloadLibrary ? runner_->reload(where) : runner_->create(where); });
    if (!lifeBegun(created, signal))
      return refused("the library could not be loaded");
  }
  if (life_ == component_life::crashed)
    return refused("the component crashed while it was created");
  return {};
}

job_result panel_driver::perform(const json &action) {
  const bool hasOp = action.is_object() && action.contains("op") && action.at("op").is_string();
  const std::string op = hasOp ? action.at("op").get<std::string>() : std::string();
  if (op == "create" || op == "reload") {
    // Drops the rebuild notice, so the status after the page's own create or reload no longer
    // shows it.
    notice_.clear();
    return createAgain(op == "reload");
  }
  if (hasOp && life_ == component_life::crashed)
    return refused("the component crashed; reload the library to go on");
  if (hasOp && life_ != component_life::live && life_ != component_life::deleted)
    return refused("the library is not loaded; rebuild it and reload");
  page_action read;
  std::string error;
  static const panel_model none;
  // The whole action is read before any step runs, so a bad one changes nothing. An action without
  // a text op also comes here in any state, to get its reason from readAction.
  if (!readAction(action, runner_ ? runner_->host().panels() : none, path_, life_ == component_life::deleted,
                  read, error))
    return refused(error);
  return runSteps(read.steps);
}

job_result panel_driver::runSteps(const std::vector<session_step> &steps) {
  job_result result;
  for (const session_step &step : steps) {
    const std::string where = "page:" + std::to_string(++pageSteps_);
    if (!runStep(step, where))
      return refused("the component crashed at " + where);
    json sent = json::array();
    for (const std::string &c : capture_.commands)
      sent.push_back(displayText(c));
    // Replaced at each step: for an action of two steps, the answer holds what the second one
    // sent.
    result.value = {{"sent", std::move(sent)}};
    if (isRequest(step))
      result.value["reply"] = capture_.lastReply ? json(displayText(*capture_.lastReply)) : json(nullptr);
  }
  publishStatus();
  return result;
}

bool panel_driver::runStep(const session_step &step, const std::string &where) {
  capture_.start();
  const int signal = guard_.catchingCrashes([&] { runner_->run(step, where); });
  // Recorded before the signal is acted on, so the step that crashed is in the saved session with
  // the signal's name.
  const bool cut = record_.add(step, capture_.commands, isRequest(step), capture_.lastReply,
                               signal != 0 ? signalName(signal) : std::string());
  if (cut)
    page_.hostLine("   !! the saved session is full: this step and those after it are left out of it (the "
                   "session ends with where it was cut)",
                   "note");
  flushErrors();
  if (signal != 0) {
    crashed(signal, faults_.place);
    return false;
  }
  if (step.kind == step_kind::remove)
    life_ = component_life::deleted;
  return true;
}

panel_driver::play_outcome panel_driver::play(const session_step &step, const std::string &where) {
  if (!runner_ || (life_ != component_life::live && life_ != component_life::deleted))
    return play_outcome::not_played;
  bool ran = true;
  // These steps bypass runStep: they are not recorded and don't restart the capture, but a crash
  // in them is handled the same way.
  if (isExpectation(step.kind) || step.kind == step_kind::show || step.kind == step_kind::layout) {
    const int signal = guard_.catchingCrashes([&] { runner_->run(step, where); });
    flushErrors();
    if (signal != 0) {
      crashed(signal, faults_.place);
      ran = false;
    }
  } else {
    ran = runStep(step, where);
  }
  publishStatus();
  return ran ? play_outcome::carried_out : play_outcome::crashed;
}

void panel_driver::notPlayed(const std::string &file, std::size_t count, std::size_t total) {
  const std::string text = std::to_string(count) + " of the " + std::to_string(total) + " steps of " + file +
                           " were not played: the component " +
                           (life_ == component_life::crashed ? "crashed" : "was not there to take them");
  page_.hostLine("   !! " + text, "fault");
  errors_ << "vorn-host serve: " << text << std::endl;
  // Stays set, so passed() is false from here on.
  unplayed_ = true;
}

job_result panel_driver::rebuilt() {
  const std::time_t now = std::time(nullptr);
  char at[16];
  std::strftime(at, sizeof at, "%H:%M:%S", std::localtime(&now));
  // Set before createAgain, whose status on success gives no detail and so shows this notice.
  notice_ = std::string("the library was rebuilt and loaded again at ") + at;
  page_.hostLine("-- " + library_ + " was replaced by a build: it is loaded again (--watch)", "step");
  return createAgain(true);
}

void panel_driver::finish() {
  if (!runner_ || life_ == component_life::not_loaded)
    return;
  // Read before endRunner, which sets life_ to crashed if the deletion or unloading fails.
  const bool live = life_ == component_life::live;
  if (endRunner() && live)
    life_ = component_life::deleted;
  publishStatus("the host is ending");
  // Not published: it makes a second call, such as the destructor's after an explicit finish,
  // return at once.
  life_ = component_life::not_loaded;
}

bool panel_driver::endRunner() {
  run_summary summary;
  const int signal = guard_.catchingCrashes([&] { summary = runner_->finish(); });
  flushErrors();
  lastPassed_ = summary.passed();
  if (signal == 0) {
    runner_.reset();
    return true;
  }
  // In the component's deletion or the library's unloading: the runner, the library and what they
  // hold are beyond use, kept rather than unloaded again.
  crashed(signal, faults_.place);
  // Released only after crashed(), which still reaches the component through runner_.
  abandonedRunners().push_back(runner_.release());
  return false;
}

// Works after a crash or deletion too, as the record is kept until the next creation or failed
// load begins a new one.
std::string panel_driver::savedSession() const {
  return record_.text(library_, defaultComponentPath(library_) == path_, lives_);
}

} // namespace vorn_host
