/*
 * Drives one loaded component through session steps and counts what goes wrong. An acting step
 * marks the end of the host's transcript and then calls the component; the expectations after it
 * read from that mark (cursor_) and from lastReply_, so they judge the latest action. Loading,
 * creating, calling, deleting and unloading run inside inComponent(), which lets a watch bracket
 * them. start() comes first, and finish() deletes the component before its library is closed.
 * Breaches and unread layouts are counted by the host and join the summary in current().
 */
#include "session/session_runner.h"

#include "message_types.h"
#include "text/text_escape.h"

namespace vorn_host {

// reports_ holds a reference to where_, so each later assignment to where_ changes the place it
// reports.
session_runner::session_runner(transcript_sink &sink, std::ostream &errors, runner_options options)
    : sink_(sink), errors_(errors), options_(options), reports_(sink, errors, where_) {
  host_.observe(&reports_);
  host_.judgeLives(); // every call into the component goes through host_
}

// A breach's place is saved on arrival, because where_ has moved on by the time finish() prints
// it. Entry i here is paired there with host_.breaches()[i], so the two must grow in step.
void session_runner::link_reports::entry(const message &m) {
  sink_.entry(m);
  if (m.way == direction::host_note)
    errors_ << place() << ": warning: " << m.data.value_or("") << '\n';
  else if (m.way == direction::breach)
    breachPlaces_.push_back(place());
}

bool session_runner::start(const std::string &library, const std::string &path) {
  // Loading and unloading run the library's own code (its constructors and destructors): watched
  // as every call into the component is.
  bool opened = false;
  inComponent("", "while its library was loaded", [&] { opened = library_.open(library); });
  if (!opened) {
    errors_ << "vorn-host: " << library_.error() << '\n';
    return false;
  }
  libraryFile_ = library;
  path_ = path;
  host_.rules().memory().libraryLoaded(library);
  sink_.begin(library, path);
  createComponent("", "while the component was created");
  return true;
}

template <typename Call>
void session_runner::inComponent(const std::string &where, const std::string &place, Call call) {
  // The summary is taken before the call, so it leaves out whatever this call causes.
  if (watch_ != nullptr)
    watch_->entering(where, place, current());
  call();
  if (watch_ != nullptr)
    watch_->left();
}

void session_runner::createComponent(const std::string &where, const std::string &place) {
  if (!where.empty())
    where_ = where;
  sink_.step(where, "create the component with path " + quote(path_));
  if (!options_.keepsTranscript)
    host_.clearTranscript();
  // The mark is taken before the call, so commands sent during creation can be matched by the
  // expectations that follow.
  cursor_ = host_.transcript().size();
  lastReply_.reset();
  // The library's create call receives &host_, so the component can call the host before attach()
  // has its pointer; creating() therefore goes first.
  inComponent(where, place, [&] {
    host_.creating();
    host_.attach(library_.create(&host_, path_.c_str()));
  });
  if (host_.component() == nullptr)
    fail(where, libraryFile_ + ": " + vorn_client_export_name + " returned no component");
}

void session_runner::destroyComponent(const std::string &where, const std::string &place) {
  inComponent(where, place, [&] { host_.destroy(); });
}

bool session_runner::create(const std::string &where) {
  if (host_.component() != nullptr) {
    fail(where, "the component is there; delete it first, or reload");
    return false;
  }
  createComponent(where, "at " + where);
  return true;
}

bool session_runner::reload(const std::string &where) {
  if (host_.component() != nullptr) {
    sink_.step(where, "delete the component to load its library again");
    // If loading then fails, later expectations still read what the deletion sent; otherwise
    // createComponent() moves the mark past it.
    cursor_ = host_.transcript().size();
    destroyComponent(where, "at " + where);
  }
  // The component has to be deleted before this, since its code lives in the library being
  // unloaded.
  inComponent(where, "while its library was unloaded at " + where, [&] { library_.close(); });
  bool opened = false;
  inComponent(where, "while its library was loaded at " + where,
              [&] { opened = library_.open(libraryFile_); });
  if (!opened) {
    fail(where, library_.error());
    return false;
  }
  host_.rules().memory().libraryLoaded(libraryFile_);
  createComponent(where, "at " + where);
  return true;
}

void session_runner::fail(const std::string &where, const std::string &text) {
  // One step error is enough to make the whole run count as not passed.
  ++summary_.stepErrors;
  sink_.stepError(where, text);
  errors_ << (where.empty() ? "vorn-host" : where) << ": " << text << '\n';
}

void session_runner::run(const session_step &step, const std::string &where) {
  // Set before the step runs, so that warnings and breaches raised during it carry its place.
  where_ = where;
  if (isExpectation(step.kind)) {
    check(step, where);
  } else {
    sink_.step(where, step.source);
    act(step, where);
  }
}

void session_runner::act(const session_step &step, const std::string &where) {
  const bool toComponent = reachesComponent(step.kind);
  if (toComponent && host_.component() == nullptr) {
    fail(where, "there is no component to send to");
    return;
  }
  if (step.kind == step_kind::event && options_.eventNeedsControl) {
    std::string missing;
    if (host_.panels().findControl(step.panel, step.control, missing) == nullptr) {
      fail(where, missing);
      return;
    }
  }
  const std::string place = "at " + where;
  // View steps keep the mark and the last reply, so a "show" between an action and its expectation
  // changes nothing. For other steps the clearing must precede the size: with 5 entries kept the
  // mark is 5, after clearing it is 0. A step refused above never gets here and leaves the earlier
  // action's results in place.
  if (stepForm(step.kind).role != step_role::view) {
    if (!options_.keepsTranscript)
      host_.clearTranscript();
    cursor_ = host_.transcript().size();
    lastReply_.reset();
  }
  switch (step.kind) {
  case step_kind::event:
    inComponent(where, place, [&] { host_.controlEvent(step.panel, step.control, step.text); });
    break;
  case step_kind::request:
    inComponent(where, place, [&] { lastReply_ = host_.parentRequest(step.text.c_str()); });
    break;
  case step_kind::numbered:
    inComponent(where, place, [&] { host_.numberedEvent(step.number); });
    break;
  case step_kind::raw:
    inComponent(where, place, [&] { rawMessage(step); });
    break;
  case step_kind::set: {
    std::string missing;
    if (!host_.setProperty(step.panel, step.control, step.name, step.text, missing))
      fail(where, missing);
    break;
  }
  case step_kind::show:
  case step_kind::layout: {
    // "show" draws the panels, "layout" lists them as layout-file lines.
    const auto shown = [&](const panel &p) {
      step.kind == step_kind::show ? sink_.panelShown(p) : sink_.panelListed(p);
    };
    // No name means every panel, and with none open that writes nothing and is no failure; a name
    // that is not found is one.
    if (step.panel.empty()) {
      for (const panel &p : host_.panels().panels())
        shown(p);
    } else if (const panel *p = host_.panels().find(step.panel)) {
      shown(*p);
    } else {
      fail(where, "no panel " + step.panel + " is shown");
    }
    break;
  }
  case step_kind::remove:
    destroyComponent(where, place);
    break;
  default:
    break;
  }
}

void session_runner::rawMessage(const session_step &step) {
  if (step.number == vorn_msg_parent_request) { // a null request; a reply block must come back
    // Storing the answer in lastReply_ lets the reply expectations follow a raw step as they
    // follow a request.
    lastReply_ = host_.parentRequest(nullptr);
    return;
  }
  // The datum's number becomes the pointer value itself, not the address of a copy.
  void *result = host_.raw(reinterpret_cast<void *>(step.datum), step.number);
  if (result != nullptr) {
    host_.ledger().breach(protocol_rule::null_result,
                          "message type " + std::to_string(step.number) +
                              " was answered with a pointer; only a parent request is answered");
    host_.note("the pointer is left alone");
  }
}

// Steps over entries that are not commands and moves the mark past the one it returns, so each is
// taken once. With the mark at 3, a note at 3 and a command at 4, it returns entry 4 and leaves
// the mark at 5. The pointer leads into the transcript and holds only until that changes.
const message *session_runner::nextCommand() {
  const std::vector<message> &t = host_.transcript();
  for (; cursor_ < t.size(); ++cursor_)
    if (t[cursor_].way == direction::to_host && t[cursor_].type == vorn_msg_command)
      return &t[cursor_++];
  return nullptr;
}

// `detail` is dropped when the expectation is met, so callers can build it without testing first.
void session_runner::expectation(const session_step &step, const std::string &where, bool met,
                                 const std::string &detail) {
  ++summary_.expectations;
  sink_.expectation(where, step.source, met, met ? std::string() : detail);
  if (!met) {
    ++summary_.failed;
    errors_ << where << ": not met: " << step.source << ": " << detail << '\n';
  }
}

void session_runner::check(const session_step &step, const std::string &where) {
  switch (step.kind) {
  case step_kind::expect_sent: {
    const std::size_t before = cursor_;
    const message *m = nextCommand();
    if (m == nullptr) {
      expectation(step, where, false, "no further command was sent");
    } else {
      // The data is optional: a command without data does not match, even when the expected text
      // is empty.
      const bool met = m->data == step.text;
      expectation(step, where, met, "the command sent was " + shown(m->data));
      // Without this, a corrected retry would be compared with the command after the one that
      // failed.
      if (!met && options_.retryFailedSent)
        cursor_ = before;
    }
    break;
  }
  case step_kind::expect_nothing_else: {
    std::string more;
    // This takes all the remaining commands, so repeating the expectation straight after a failure
    // is met.
    for (const message *m; (m = nextCommand()) != nullptr;)
      more += (more.empty() ? "" : ", ") + shown(m->data);
    expectation(step, where, more.empty(), "also sent " + more);
    break;
  }
  case step_kind::expect_reply:
    // No reply and an empty reply differ: an unset lastReply_ does not equal an empty text.
    expectation(step, where, lastReply_ == step.text, "the reply was " + shown(lastReply_));
    break;
  case step_kind::expect_no_reply:
    expectation(step, where, !lastReply_, "the reply was " + shown(lastReply_));
    break;
  case step_kind::expect_property: {
    std::string missing;
    const control *c = host_.panels().findControl(step.panel, step.control, missing);
    // `value` is null for a missing control and for a missing property; `c` tells which message
    // applies.
    const std::string *value = c ? c->find(step.name) : nullptr;
    if (value == nullptr)
      expectation(step, where, false,
                  c ? "control " + step.control + " has no property " + step.name : missing);
    else
      expectation(step, where, *value == step.text, step.name + " is " + quote(*value));
    break;
  }
  default:
    break;
  }
}

run_summary session_runner::finish() {
  // A second call returns the stored summary without deleting, unloading or writing again.
  if (finished_)
    return summary_;
  finished_ = true;
  if (host_.component() != nullptr) {
    sink_.step("", "end of session: delete the component");
    destroyComponent("", "while the component was deleted at the end of the session");
  }
  if (library_.isOpen())
    inComponent("", "while its library was unloaded at the end of the session", [&] { library_.close(); });
  // Taken after deletion and unloading, so that breaches found during them are counted.
  summary_ = current();
  const std::vector<std::string> &places = reports_.breachPlaces();
  for (std::size_t i = 0; i < host_.breaches().size(); ++i)
    errors_ << (i < places.size() ? places[i] : std::string("vorn-host"))
            << ": ownership rule broken: " << host_.breaches()[i].text << '\n';
  sink_.summary(summary_);
  return summary_;
}

run_summary session_runner::current() const {
  run_summary s = summary_;
  // Assigned rather than added, so calling this repeatedly does not count a breach twice.
  s.breaches = static_cast<int>(host_.breaches().size());
  s.badLayouts = host_.badLayouts();
  return s;
}

} // namespace vorn_host
