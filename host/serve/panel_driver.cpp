#include "serve/panel_driver.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "link/default_path.h"
#include "message_types.h"
#include "session/session_format.h"
#include "text/display_text.h"
#include "text/json_text.h"
#include "text/text_escape.h"

namespace vorn_host {

using nlohmann::json;

namespace {
job_result refused(std::string why) { return {false, std::move(why), json::object()}; }

bool sendsToComponent(step_kind kind) {
  return kind == step_kind::event || kind == step_kind::request || kind == step_kind::numbered ||
         kind == step_kind::raw;
}

bool isWord(const std::string &s) { return !s.empty() && s.find_first_of(" \t") == std::string::npos; }

// The text field `name` of an action, as bytes (text/display_text.h: as Latin-1 where it can be, or
// as UTF-8 when `shownFrom`, the text the person edited, was shown as UTF-8). An absent optional
// field is empty.
bool textField(const json &action, const char *name, bool required, std::string &out, std::string &error,
               std::string_view shownFrom = {}) {
  out.clear();
  const auto found = action.find(name);
  if (found == action.end()) {
    if (required)
      error = std::string("the action needs \"") + name + "\"";
    return !required;
  }
  if (!found->is_string()) {
    error = std::string("\"") + name + "\" must be a text";
    return false;
  }
  if (!bytesFromTyped(found->get_ref<const std::string &>(), shownFrom, out, error)) {
    error = std::string("\"") + name + "\": " + error;
    return false;
  }
  return true;
}
} // namespace

panel_driver::panel_driver(event_hub &hub, std::ostream &terminal, std::ostream &errors, std::string library,
                           std::string path, int terminalFd, int errorsFd)
    : hub_(hub), errors_(errors), library_(std::move(library)), path_(std::move(path)), page_(hub),
      terminal_(terminal) {
  sinks_.add(page_);
  sinks_.add(terminal_);
  faults_.report.addText(terminal, terminalFd);
  faults_.report.addErrors(errors, errorsFd);
  guard_.onExit([this](const char *description) { exited(description); });
}

void panel_driver::exited(const char *description) {
  const std::string text = std::string(description) + " " + faults_.place + "; vorn-host serve ends";
  page_.hostLine("   !! " + text, "fault");
  state_ = "ended";
  publishStatus(text);
  // The page's channels write what was published on their own threads: a moment for them before
  // the process ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

panel_driver::~panel_driver() { finish(); }

void panel_driver::flushErrors() {
  const std::string text = runnerErrors_.str();
  runnerErrors_.str(std::string());
  errors_ << text << std::flush;
}

void panel_driver::publishStatus(const std::string &detail) {
  json status = {{"library", displayText(library_)},
                 {"path", displayText(path_)},
                 {"component", state_},
                 {"detail", displayText(detail)},
                 {"lives", lives_}};
  if (status == lastStatus_)
    return; // pages are told of changes only
  lastStatus_ = status;
  hub_.publish({{"kind", "status"}, {"status", std::move(status)}});
}

bool panel_driver::createRunner() {
  runner_ = std::make_unique<session_runner>(sinks_, runnerErrors_);
  runner_->watch(&faults_);
  page_.watch(&runner_->host().panels());
  hub_.publish({{"kind", "panels"}, {"panels", json::array()}});
  bool loaded = false;
  const int signal = guard_.catchingCrashes([&] { loaded = runner_->start(library_, path_); });
  return lifeBegun(0, loaded, signal);
}

bool panel_driver::lifeBegun(std::size_t before, bool created, int signal) {
  flushErrors();
  parser_ = std::make_unique<session_parser>(path_); // a new life: messages may reach it again
  done_.clear();
  creationSent_.clear();
  if (!created && signal == 0) {
    state_ = "not loaded";
    page_.hostLine("   ERROR the library could not be loaded; rebuild it and reload", "error");
    publishStatus("the library could not be loaded");
    return false;
  }
  ++lives_;
  creationSent_ = commandsSince(before);
  if (signal != 0) {
    crashed(signal, faults_.place);
    return true;
  }
  state_ = runner_->host().component() != nullptr ? "live" : "deleted";
  publishStatus();
  return true;
}

bool panel_driver::start() { return createRunner(); }

std::vector<std::string> panel_driver::commandsSince(std::size_t before) const {
  std::vector<std::string> sent;
  const std::vector<message> &t = runner_->host().transcript();
  for (std::size_t i = before; i < t.size(); ++i)
    if (t[i].way == direction::to_host && t[i].type == vorn_msg_command && t[i].data)
      sent.push_back(*t[i].data);
  return sent;
}

namespace {
// The components that crashed: beyond use, never called or deleted again, but kept here rather
// than lost (a leak checker sees them held, not leaked). Raw pointers, owned by no one on purpose:
// neither they nor the list is ever freed (a static list's destructor at exit would lose them).
std::vector<vorn_client_callback *> &abandonedComponents() {
  static auto *all = new std::vector<vorn_client_callback *>();
  return *all;
}

// The runners whose library crashed while it was unloaded, kept for the same reason.
std::vector<session_runner *> &abandonedRunners() {
  static auto *all = new std::vector<session_runner *>();
  return *all;
}
} // namespace

void panel_driver::crashed(int signal, const std::string &place) {
  if (runner_->host().component() != nullptr)
    abandonedComponents().push_back(runner_->host().detach().release()); // never to be deleted
  state_ = "crashed";
  ++crashes_;
  const std::string text = "the component crashed: " + signalName(signal) + " " + place +
                           "; it is abandoned, not deleted: reload the library to go on";
  page_.hostLine("   !! " + text, "fault");
  flushErrors();
  errors_ << "vorn-host serve: " << text << std::endl;
  publishStatus(text);
}

job_result panel_driver::createAgain(bool reloadLibrary) {
  if (!reloadLibrary && state_ != "deleted")
    return refused(state_ == "live"      ? "the component is there; delete it first, or reload the library"
                   : state_ == "crashed" ? "the component crashed; reload the library to go on"
                                         : "the library is not loaded; rebuild it and reload");
  if (!runner_ || state_ == "crashed" || state_ == "not loaded") {
    // A crash may have left the runner's ledger and link mid-call: a new runner starts clean.
    if (runner_) {
      page_.hostLine("-- the library is loaded again", "step");
      if (!endRunner()) // it unloads the library, so that a rebuilt one is read afresh
        return refused("the component crashed as it was deleted or its library unloaded; reload to go on");
    }
    if (!createRunner())
      return refused("the library could not be loaded");
  } else {
    if (state_ == "live") { // deleted as a step of its own, so that its AS is not the next life's
      const job_result deleted = runLines({"delete"});
      if (!deleted.ok)
        return deleted;
    }
    const std::string where = "page:" + std::to_string(++pageSteps_);
    const std::size_t before = runner_->host().transcript().size();
    bool created = false;
    const int signal = guard_.catchingCrashes(
        [&] { created = reloadLibrary ? runner_->reload(where) : runner_->create(where); });
    if (!lifeBegun(before, created, signal))
      return refused("the library could not be loaded");
  }
  if (state_ == "crashed")
    return refused("the component crashed while it was created");
  return {};
}

const control *panel_driver::findControl(const json &action, std::string &panelId, std::string &controlId,
                                         std::string &error) {
  if (!textField(action, "panel", true, panelId, error) ||
      !textField(action, "control", true, controlId, error))
    return nullptr;
  std::string missing;
  const panel_model &panels = runner_->host().panels();
  const control *c = panels.findControl(panelId, controlId, missing);
  if (c == nullptr) { // an id shown as UTF-8 comes back as UTF-8
    const std::string panelUtf8 = action.at("panel").get<std::string>();
    const std::string controlUtf8 = action.at("control").get<std::string>();
    if ((c = panels.findControl(panelUtf8, controlUtf8, missing)) != nullptr)
      panelId = panelUtf8, controlId = controlUtf8;
  }
  if (c == nullptr) {
    error = displayText(missing); // the page's texts are UTF-8, the host's 8-bit
    return nullptr;
  }
  if (!isWord(panelId) || !isWord(controlId)) {
    error = "an id with a space cannot be written in a session line";
    return nullptr;
  }
  return c;
}

job_result panel_driver::perform(const json &action) {
  if (!action.is_object() || !action.contains("op") || !action.at("op").is_string())
    return refused("an action is an object with an \"op\" text");
  const std::string &op = action.at("op").get_ref<const std::string &>();
  if (op == "create" || op == "reload")
    return createAgain(op == "reload");
  if (state_ == "crashed")
    return refused("the component crashed; reload the library to go on");
  if (state_ == "not loaded")
    return refused("the library is not loaded; rebuild it and reload");
  const bool deleted = state_ == "deleted";
  const char *deletedText = "the component is deleted; create it again first";
  std::string error, panelId, controlId, text;
  std::vector<std::string> lines;
  if (op == "event" || op == "type") {
    if (deleted)
      return refused(deletedText);
    const control *target = findControl(action, panelId, controlId, error);
    const std::string *shown = target ? target->find("text") : nullptr;
    if (target == nullptr ||
        !textField(action, op == "event" ? "text" : "value", op == "type", text, error,
                   shown && op == "type" ? std::string_view(*shown) : std::string_view()))
      return refused(error);
    const std::string head = panelId + " " + controlId + " ";
    const std::string written = sessionText(text, path_);
    if (op == "type") // typing sets the field's text, and the field raises "changed=VALUE"
      lines = {"set " + head + "text=" + written, "event " + head + "changed=" + written};
    else
      lines = {"event " + head + written};
  } else if (op == "request") {
    if (deleted)
      return refused(deletedText);
    if (!textField(action, "text", false, text, error))
      return refused(error);
    lines = {"request " + sessionText(text, path_)};
  } else if (op == "numbered") {
    if (deleted)
      return refused(deletedText);
    // JSON keeps a whole number as signed or unsigned 64 bits: each is compared as what it is.
    const auto n = action.find("number");
    const bool inRange =
        n != action.end() &&
        (n->is_number_unsigned() ? n->get<std::uint64_t>() <= INT32_MAX
                                 : n->is_number_integer() && n->get<std::int64_t>() >= INT32_MIN &&
                                       n->get<std::int64_t>() <= INT32_MAX);
    if (!inRange)
      return refused("\"number\" must be a whole number from -2147483648 to 2147483647");
    lines = {"numbered " + std::to_string(n->get<std::int64_t>())};
  } else if (op == "delete") {
    if (deleted)
      return refused("the component is deleted already");
    lines = {"delete"};
  } else if (op == "step") {
    if (!textField(action, "line", true, text, error))
      return refused(error);
    lines = {text};
  } else {
    return refused("unknown action " + quote(op) +
                   "; known are event, type, request, numbered, step, delete, create and reload");
  }
  return runLines(lines);
}

job_result panel_driver::runLines(const std::vector<std::string> &lines) {
  // Every line is parsed first, as a session file would be: one bad line and nothing is done.
  std::vector<session_step> steps;
  for (const std::string &line : lines) {
    session_step step;
    bool isStep = false;
    std::string error;
    if (!parser_->parseLine(line, pageSteps_ + 1, step, isStep, error))
      return refused("not a step: " + displayText(error));
    if (!isStep)
      return refused("not a step: the line is empty or a comment");
    if (isExpectation(step.kind) || step.kind == step_kind::show)
      return refused("only steps that act can be sent; the saved session gets the expectations");
    if (sendsToComponent(step.kind) && state_ == "deleted")
      return refused("the component is deleted; create it again first");
    steps.push_back(std::move(step));
  }
  job_result result;
  for (const session_step &step : steps) {
    const std::string where = "page:" + std::to_string(++pageSteps_);
    if (!runStep(step, where))
      return refused("the component crashed at " + where);
    const done_step &done = done_.back();
    json sent = json::array();
    for (const std::string &c : done.sent)
      sent.push_back(displayText(c));
    result.value = {{"sent", std::move(sent)}};
    if (done.request)
      result.value["reply"] = done.reply ? json(displayText(*done.reply)) : json(nullptr);
  }
  publishStatus();
  return result;
}

bool panel_driver::runStep(const session_step &step, const std::string &where) {
  panel_host &host = runner_->host();
  const std::size_t before = host.transcript().size();
  const int signal = guard_.catchingCrashes([&] { runner_->run(step, where); });
  done_step done;
  // Saved as written from the step that ran, never as the line given: that is what replays it.
  std::string error;
  if (!formatStep(step, path_, done.line, error))
    done.line = sessionComment("not saved (" + error + "): " + step.source);
  done.request = step.kind == step_kind::request || (step.kind == step_kind::raw && step.number == 3);
  done.sent = commandsSince(before);
  const std::vector<message> &t = host.transcript();
  for (std::size_t i = before; i < t.size(); ++i) {
    if (done.request && t[i].way == direction::to_component && t[i].type == vorn_msg_parent_request)
      done.reply = t[i].result;
  }
  if (signal != 0)
    done.fault = signalName(signal);
  done_.push_back(std::move(done));
  flushErrors();
  if (signal != 0) {
    crashed(signal, faults_.place);
    return false;
  }
  if (step.kind == step_kind::set) // the host's panel changed without a command
    page_.propertyChanged(step.panel, step.control, step.name);
  if (step.kind == step_kind::remove)
    state_ = "deleted";
  return true;
}

panel_driver::play_outcome panel_driver::play(const session_step &step, const std::string &where) {
  if (!runner_ || state_ == "crashed" || state_ == "not loaded")
    return play_outcome::not_played;
  bool ran = true;
  if (isExpectation(step.kind) || step.kind == step_kind::show) {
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
                           (state_ == "crashed" ? "crashed" : "was not there to take them");
  page_.hostLine("   !! " + text, "fault");
  errors_ << "vorn-host serve: " << text << std::endl;
  unplayed_ = true;
}

void panel_driver::finish() {
  if (!runner_ || state_ == "not loaded")
    return;
  const bool live = state_ == "live";
  const bool ended = endRunner();
  if (ended && live)
    state_ = "deleted";
  publishStatus("the host is ending");
  state_ = "not loaded";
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
  abandonedRunners().push_back(runner_.release());
  return false;
}

std::string panel_driver::savedSession() const {
  std::ostringstream out;
  const bool ownDirectory = defaultComponentPath(library_) == path_;
  out << "# Saved by vorn-host serve: what was done on the panel of " << library_ << ".\n"
      << "# Replay it with: vorn-host run " << library_ << (ownDirectory ? "" : " --path " + path_)
      << " FILE\n";
  if (lives_ > 1)
    out << "# The component was created " << lives_
        << " times in this run; this is what was done since the last creation.\n";
  // An expectation no session line can give (an empty command) is left as a comment, and so, for its
  // step, is "expect nothing-else" (the command it would have taken is still there).
  bool whole = true;
  const auto expect = [&](step_kind kind, const std::string &text) {
    session_step check;
    check.kind = kind;
    check.text = text;
    std::string line, error;
    if (formatStep(check, path_, line, error)) {
      out << line << '\n';
    } else {
      out << sessionComment("not checked (" + error + "): " + text) << '\n';
      whole = false;
    }
  };
  out << "\n# Created, the component sends:\n";
  for (const std::string &c : creationSent_)
    expect(step_kind::expect_sent, c);
  if (whole)
    out << "expect nothing-else\n";
  for (const done_step &d : done_) {
    out << '\n' << d.line << '\n';
    whole = true;
    for (const std::string &c : d.sent)
      expect(step_kind::expect_sent, c);
    if (!d.fault.empty()) {
      out << "# the component crashed here: " << d.fault << '\n';
      break;
    }
    if (whole)
      out << "expect nothing-else\n";
    if (d.request && d.reply)
      expect(step_kind::expect_reply, *d.reply);
    else if (d.request)
      out << "expect no-reply\n";
  }
  return out.str();
}

} // namespace vorn_host
