#include "session/session_runner.h"

#include "message_types.h"
#include "text/text_escape.h"

namespace vorn_host {

session_runner::session_runner(transcript_sink &sink, std::ostream &errors)
    : sink_(sink), errors_(errors), reports_(sink, errors) {
  host_.observe(&reports_);
}

void session_runner::link_reports::entry(const message &m) {
  sink_.entry(m);
  if (m.way == direction::host_note)
    errors_ << "vorn-host: warning: " << m.data.value_or("") << '\n';
}

bool session_runner::start(const std::string &library, const std::string &path) {
  if (!library_.open(library)) {
    errors_ << "vorn-host: " << library_.error() << '\n';
    return false;
  }
  sink_.begin(library, path);
  sink_.step("", "create the component with path " + quote(path));
  cursor_ = host_.transcript().size();
  host_.attach(library_.create(&host_, path.c_str()));
  if (host_.component() == nullptr)
    fail("", library + ": " + export_name + " returned no component");
  return true;
}

void session_runner::fail(const std::string &where, const std::string &text) {
  ++summary_.stepErrors;
  sink_.stepError(where, text);
  errors_ << (where.empty() ? "vorn-host" : where) << ": " << text << '\n';
}

void session_runner::run(const session_step &step, const std::string &where) {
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
  if (step.kind != step_kind::show) {
    cursor_ = host_.transcript().size();
    lastReply_.reset();
  }
  switch (step.kind) {
  case step_kind::event:
    host_.controlEvent(step.panel, step.control, step.text);
    break;
  case step_kind::request:
    lastReply_ = host_.parentRequest(step.text.c_str());
    break;
  case step_kind::numbered:
    host_.numberedEvent(step.number);
    break;
  case step_kind::raw:
    rawMessage(step);
    break;
  case step_kind::set: {
    std::string missing;
    control *c = host_.panels().findControl(step.panel, step.control, missing);
    if (c == nullptr)
      fail(where, missing);
    else
      c->set(step.name, step.text);
    break;
  }
  case step_kind::show:
    if (step.panel.empty()) {
      for (const panel &p : host_.panels().panels())
        sink_.panelShown(p);
    } else if (const panel *p = host_.panels().find(step.panel)) {
      sink_.panelShown(*p);
    } else {
      fail(where, "no panel " + step.panel + " is shown");
    }
    break;
  case step_kind::remove:
    host_.destroy();
    break;
  default:
    break;
  }
}

void session_runner::rawMessage(const session_step &step) {
  if (step.number == vorn_msg_parent_request) { // a null request; a reply block must come back
    lastReply_ = host_.parentRequest(nullptr);
    return;
  }
  void *result = host_.raw(reinterpret_cast<void *>(step.datum), step.number);
  if (result != nullptr) {
    host_.ledger().breach(protocol_rule::null_result,
                          "message type " + std::to_string(step.number) +
                              " was answered with a pointer; only a parent request is answered");
    host_.note("the pointer is left alone");
  }
}

const message *session_runner::nextCommand() {
  const std::vector<message> &t = host_.transcript();
  for (; cursor_ < t.size(); ++cursor_)
    if (t[cursor_].way == direction::to_host && t[cursor_].type == vorn_msg_command)
      return &t[cursor_++];
  return nullptr;
}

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
    const message *m = nextCommand();
    if (m == nullptr)
      expectation(step, where, false, "no further command was sent");
    else
      expectation(step, where, m->data == step.text, "the command sent was " + shown(m->data));
    break;
  }
  case step_kind::expect_nothing_else: {
    std::string more;
    for (const message *m; (m = nextCommand()) != nullptr;)
      more += (more.empty() ? "" : ", ") + shown(m->data);
    expectation(step, where, more.empty(), "also sent " + more);
    break;
  }
  case step_kind::expect_reply:
    expectation(step, where, lastReply_ == step.text, "the reply was " + shown(lastReply_));
    break;
  case step_kind::expect_no_reply:
    expectation(step, where, !lastReply_, "the reply was " + shown(lastReply_));
    break;
  case step_kind::expect_property: {
    std::string missing;
    const control *c = host_.panels().findControl(step.panel, step.control, missing);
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
  if (finished_)
    return summary_;
  finished_ = true;
  if (host_.component() != nullptr) {
    sink_.step("", "end of session: delete the component");
    host_.destroy();
  }
  summary_.breaches = static_cast<int>(host_.breaches().size());
  summary_.badLayouts = host_.badLayouts();
  for (const breach &b : host_.breaches())
    errors_ << "vorn-host: ownership rule broken: " << b.text << '\n';
  sink_.summary(summary_);
  return summary_;
}

} // namespace vorn_host
