#include "check/inputs.h"

#include <algorithm>
#include <climits>

#include "check/check_result.h"
#include "check/guarded_component.h"
#include "check/hostile_host.h"
#include "panel/control_kinds.h"
#include "session/session_file.h"

namespace vorn_host {
namespace check {

namespace {

const std::string longText(300, 'v');
const std::string oddBytes = "\x01\x7f\xff=\xfe\x80";

// Kinds whose events are presses; the others are taken to carry a value.
bool pressed(const std::string &kind) { return kindNamed(kind).use == control_use::press; }

void addUnique(std::vector<std::string> &items, const std::string &item) {
  if (std::find(items.begin(), items.end(), item) == items.end())
    items.push_back(item);
}

void addControl(input_vocabulary &inputs, const std::string &panel, const std::string &id,
                const std::string &kind) {
  for (const control_target &c : inputs.controls)
    if (c.panel == panel && c.id == id)
      return;
  inputs.controls.push_back({panel, id, kind});
}

// The request names of a "_commands" or "_events" reply: one "name=value" item a line.
void learnRequests(const std::string &reply, input_vocabulary &inputs) {
  std::size_t at = 0;
  while (at < reply.size()) {
    std::size_t end = reply.find('\n', at);
    if (end == std::string::npos)
      end = reply.size();
    const std::string item = reply.substr(at, end - at);
    at = end + 1;
    const std::size_t equals = item.find('=');
    const std::string name = item.substr(0, equals);
    if (name.empty() || name.size() > 200)
      continue;
    addUnique(inputs.names, name);
    const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
    for (const std::string &r : {name + "=" + value, name + "=abc", name, name + "=", name + "=" + longText,
                                 name + ".part=x", "return=" + name})
      addUnique(inputs.requests, r);
  }
}

const char *const fixedRequests[] = {"return=all", "return",    "_events",     "_commands",      "", "=", ".",
                                     "a.b.c=d",    "unknown=1", "instance=i1", "return=instance"};

bool learnSession(const std::string &file, const std::string &path, input_vocabulary &inputs,
                  std::string &error) {
  const session_file session = readSession(file, path);
  if (!session.usable()) {
    error = session.unreadable.empty() ? session.errors.front() : session.unreadable;
    return false;
  }
  for (const session_step &s : session.steps) {
    step st;
    if (s.kind == step_kind::event) {
      st.what = step::kind::control;
      st.panel = s.panel;
      st.id = s.control;
      st.text = s.text;
      addControl(inputs, s.panel, s.control, "");
    } else if (s.kind == step_kind::request) {
      st.what = step::kind::request;
      st.text = s.text;
      addUnique(inputs.requests, s.text);
    } else if (s.kind == step_kind::raw && s.number == 3 && s.datum == 0) {
      st.what = step::kind::request;
      st.nullText = true;
    } else if (s.kind == step_kind::numbered) {
      st.number = s.number;
    } else {
      continue; // expectations, sets, shows, raw messages and the deletion are the session's own
    }
    inputs.sessionSteps.push_back(st);
  }
  return true;
}

} // namespace

std::string input_vocabulary::summary() const {
  std::string out = fallback ? "no panel shown: " + counted(controls.size(), "control id", "control ids") +
                                   " of the example components"
                             : counted(controls.size(), "control", "controls") + " on " +
                                   counted(panels, "panel", "panels");
  out += ", " + counted(names.size(), "request name", "request names") + " from _commands/_events";
  if (!sessionSteps.empty())
    out += ", " + counted(sessionSteps.size(), "session step", "session steps");
  return out;
}

const std::vector<std::string> &eventTextsFor(const std::string &kind) {
  static const std::vector<std::string> presses = {"click", "",  "pressed", "changed=1", "a.b=c.d=e",
                                                   "=",     ".", longText,  oddBytes,    "alarm=ack"};
  static const std::vector<std::string> values = {"changed=7", "changed=", "value=abc", "moved.left=x.y=z",
                                                  "click",     "",         "=",         "text=" + longText,
                                                  oddBytes,    "alarm=3"};
  return pressed(kind) ? presses : values;
}

bool learnPanels(const panel_model &panels, input_vocabulary &inputs) {
  const std::size_t before = inputs.controls.size();
  for (const panel &p : panels.panels())
    for (const control &c : p.controls) {
      const std::string *kind = c.find("kind");
      addControl(inputs, p.id, c.id, kind ? *kind : std::string());
    }
  inputs.panels = std::max(inputs.panels, panels.panels().size());
  return inputs.controls.size() != before;
}

bool learnInputs(const component_library &library, const check_options &o, input_vocabulary &inputs,
                 std::string &error) {
  inputs = input_vocabulary();
  {
    hostile_host host;
    component_handle component = createGuarded(library, &host, o.path.c_str());
    if (component == nullptr) {
      error = "creation returned null";
      return false;
    }
    host.attach(std::move(component));
    learnPanels(host.panels(), inputs);
    for (const char *r : {"_commands", "_events"})
      if (std::optional<std::string> reply = host.request(r))
        learnRequests(*reply, inputs);
    host.destroy();
  }
  for (const std::string &file : o.sessions)
    if (!learnSession(file, o.path, inputs, error))
      return false;
  if (inputs.controls.empty()) {
    // Nothing shown: the ids the example components answer to.
    inputs.fallback = true;
    for (const char *id : {"1", "2", "11", "21", "22", "ActionAll", "AckAll", "alm_1", "x", "-1"})
      addControl(inputs, "1", id, "");
    addControl(inputs, "2", "1", "");
  }
  inputs.learnedRequests = inputs.requests.size();
  for (const char *r : fixedRequests)
    addUnique(inputs.requests, r);
  if (inputs.names.empty())
    for (const char *r : {"myParam=abc", "myParam", "return=myParam"})
      addUnique(inputs.requests, r);
  inputs.numbers = {0, 1, 5, -1, INT_MAX, INT_MIN};
  return true;
}

} // namespace check
} // namespace vorn_host
