#include "check/inputs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "check/check_result.h"
#include "check/guarded_component.h"
#include "check/hostile_host.h"
#include "check/record_fields.h"
#include "link/command_text.h"
#include "panel/control_kinds.h"
#include "session/session_file.h"

namespace vorn_host {
namespace check {

namespace {

const std::string longText(300, 'v');
const std::string oddBytes = "\x01\x7f\xff=\xfe\x80";

// Learned values are bounded: the sequences pick among them, and a component that sends a new text
// on every event must not make the checker's own memory grow without end.
const std::size_t maxNumbers = 400, maxValues = 800, maxLearnedText = 64;

bool addUnique(std::vector<std::string> &items, const std::string &item) {
  if (std::find(items.begin(), items.end(), item) != items.end())
    return false;
  items.push_back(item);
  return true;
}

bool addControl(input_vocabulary &inputs, const std::string &panel, const std::string &id,
                const std::string &kind, std::vector<std::string> properties = {}) {
  for (control_target &c : inputs.controls)
    if (c.panel == panel && c.id == id) {
      bool added = false;
      for (const std::string &p : properties)
        added = addUnique(c.properties, p) || added;
      if (c.kind.empty() && !kind.empty())
        c.kind = kind;
      return added;
    }
  inputs.controls.push_back({panel, id, kind, std::move(properties)});
  return true;
}

// A whole decimal number, as the component's own conversions read one.
bool wholeNumber(const std::string &text, long long &n) {
  if (text.empty() || text.size() > 20)
    return false;
  char *end = nullptr;
  n = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() && *end == '\0';
}

// The "name=value" items of a reply, one a line.
struct reply_item {
  std::string name, value;
  bool hasEquals = false;
};

std::vector<reply_item> replyItems(const std::string &reply) {
  std::vector<reply_item> items;
  std::size_t at = 0;
  while (at < reply.size()) {
    std::size_t end = reply.find('\n', at);
    if (end == std::string::npos)
      end = reply.size();
    const std::string item = reply.substr(at, end - at);
    at = end + 1;
    const std::size_t equals = item.find('=');
    items.push_back({item.substr(0, equals),
                     equals == std::string::npos ? std::string() : item.substr(equals + 1),
                     equals != std::string::npos});
  }
  return items;
}

// The values a placeholder hint stands for: numbers for a count or an index, texts for the rest;
// both, since a hint's word is the author's and not a type.
const char *const hintTexts[] = {"", "abc", "x y"};

void addHinted(const std::string &name, const std::string &hint, input_vocabulary &inputs) {
  auto request = [&](const std::string &value) { addUnique(inputs.requests, name + "=" + value); };
  if (hint.size() >= 2 && hint.front() == '[' && hint.back() == ']') {
    const std::string inside = hint.substr(1, hint.size() - 2);
    if (inside.find('|') != std::string::npos) {
      // [a|b|c]: each choice, as a request and as a value.
      std::size_t at = 0;
      while (at <= inside.size()) {
        std::size_t bar = inside.find('|', at);
        if (bar == std::string::npos)
          bar = inside.size();
        const std::string choice = inside.substr(at, bar - at);
        request(choice);
        learnText(choice, inputs);
        at = bar + 1;
      }
      return;
    }
    addUnique(inputs.slots, name);
    for (const char *v : {"0", "1", "-1", "2"})
      request(v);
    for (const char *v : hintTexts)
      request(v);
    return;
  }
  // A value written as is ("return=total"), or "*" for any.
  if (hint == "*")
    addUnique(inputs.slots, name);
  request(hint == "*" ? "1" : hint);
  if (hint != "*")
    learnText(hint, inputs);
}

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
      learnText(s.text, inputs);
    } else if (s.kind == step_kind::request) {
      st.what = step::kind::request;
      st.text = s.text;
      addUnique(inputs.requests, s.text);
      const std::size_t equals = s.text.find('=');
      if (equals != std::string::npos)
        learnText(s.text.substr(equals + 1), inputs);
    } else if (s.kind == step_kind::set) {
      // What the user typed: a value the component reads back, and a control it may read it from.
      st.what = step::kind::set;
      st.panel = s.panel;
      st.id = s.control;
      st.text = s.name + "=" + s.text;
      addControl(inputs, s.panel, s.control, "", {s.name});
      learnText(s.text, inputs);
    } else if (s.kind == step_kind::raw && s.number == 3 && s.datum == 0) {
      st.what = step::kind::request;
      st.nullText = true;
    } else if (s.kind == step_kind::raw && isNoticeType(s.number)) {
      st.what = step::kind::notice; // its value is the checker's own: one never read
      st.number = s.number;
    } else if (s.kind == step_kind::raw && s.number == 4) {
      st.number = static_cast<int>(s.datum);
      learnNumber(st.number, inputs);
    } else if (s.kind == step_kind::numbered) {
      st.number = s.number;
      learnNumber(s.number, inputs);
    } else {
      continue; // expectations, shows, other raw messages and the deletion are the session's own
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
  out += ", " + counted(values.size(), "value", "values");
  if (!sessionSteps.empty())
    out += ", " + counted(sessionSteps.size(), "session step", "session steps");
  if (!corpus.empty())
    out += ", " + counted(corpus.size(), "sequence", "sequences") + " kept by exploration";
  return out;
}

std::string input_vocabulary::serialize() const {
  std::string out;
  putField(out, std::to_string(controls.size()));
  for (const control_target &c : controls) {
    putField(out, c.panel);
    putField(out, c.id);
    putField(out, c.kind);
    putField(out, std::to_string(c.properties.size()));
    for (const std::string &p : c.properties)
      putField(out, p);
  }
  putField(out, std::to_string(fallback ? 1 : 0) + " " + std::to_string(panels) + " " +
                    std::to_string(learnedRequests) + " " + std::to_string(firstEndedExploring ? 1 : 0));
  for (const std::vector<std::string> *list : {&names, &slots, &requests, &values}) {
    putField(out, std::to_string(list->size()));
    for (const std::string &t : *list)
      putField(out, t);
  }
  for (const std::vector<int> *list : {&numbers, &constants}) {
    putField(out, std::to_string(list->size()));
    for (int n : *list)
      putField(out, std::to_string(n));
  }
  out += check::serialize(sessionSteps);
  putField(out, std::to_string(corpus.size()));
  for (const std::vector<step> &s : corpus)
    out += check::serialize(s);
  out += coverage.serialize();
  putField(out, notes);
  return out;
}

bool input_vocabulary::deserialize(const std::string &text, std::size_t &at) {
  *this = input_vocabulary();
  std::string field;
  auto count = [&](std::size_t &n) {
    if (!takeField(text, at, field))
      return false;
    n = std::stoul(field);
    return true;
  };
  std::size_t n = 0;
  if (!count(n))
    return false;
  controls.resize(n);
  for (control_target &c : controls) {
    std::size_t properties = 0;
    if (!takeField(text, at, c.panel) || !takeField(text, at, c.id) || !takeField(text, at, c.kind) ||
        !count(properties))
      return false;
    c.properties.resize(properties);
    for (std::string &p : c.properties)
      if (!takeField(text, at, p))
        return false;
  }
  if (!takeField(text, at, field))
    return false;
  int isFallback = 0, ended = 0;
  unsigned long shown = 0, learned = 0;
  if (std::sscanf(field.c_str(), "%d %lu %lu %d", &isFallback, &shown, &learned, &ended) != 4)
    return false;
  fallback = isFallback != 0;
  firstEndedExploring = ended != 0;
  panels = shown;
  learnedRequests = learned;
  for (std::vector<std::string> *list : {&names, &slots, &requests, &values}) {
    if (!count(n))
      return false;
    list->resize(n);
    for (std::string &t : *list)
      if (!takeField(text, at, t))
        return false;
  }
  for (std::vector<int> *list : {&numbers, &constants}) {
    if (!count(n))
      return false;
    list->resize(n);
    for (int &v : *list) {
      if (!takeField(text, at, field))
        return false;
      v = std::stoi(field);
    }
  }
  if (!check::deserialize(text, at, sessionSteps) || !count(n))
    return false;
  corpus.resize(n);
  for (std::vector<step> &s : corpus)
    if (!check::deserialize(text, at, s))
      return false;
  return coverage.deserialize(text, at) && takeField(text, at, notes);
}

bool pressKind(const std::string &kind) { return kindNamed(kind).use == control_use::press; }

const std::vector<std::string> &eventTextsFor(const std::string &kind) {
  static const std::vector<std::string> presses = {"click", "",  "pressed", "changed=1", "a.b=c.d=e",
                                                   "=",     ".", longText,  oddBytes,    "alarm=ack"};
  static const std::vector<std::string> values = {"changed=7", "changed=", "value=abc", "moved.left=x.y=z",
                                                  "click",     "",         "=",         "text=" + longText,
                                                  oddBytes,    "alarm=3"};
  return pressKind(kind) ? presses : values;
}

bool learnPanels(const panel_model &panels, input_vocabulary &inputs) {
  bool added = false;
  for (const panel &p : panels.panels())
    for (const control &c : p.controls) {
      const std::string *kind = c.find("kind");
      std::vector<std::string> properties;
      for (const auto &property : c.properties)
        if (property.first != "kind")
          properties.push_back(property.first);
      added = addControl(inputs, p.id, c.id, kind ? *kind : std::string(), properties) || added;
    }
  inputs.panels = std::max(inputs.panels, panels.panels().size());
  return added;
}

bool input_vocabulary::addValue(const std::string &value) {
  if (valueIndex_.size() != values.size())
    valueIndex_ = std::unordered_set<std::string>(values.begin(), values.end());
  if (values.size() >= maxValues || !valueIndex_.insert(value).second)
    return false;
  values.push_back(value);
  return true;
}

bool input_vocabulary::addNumber(int n) {
  if (numberIndex_.size() != numbers.size())
    numberIndex_ = std::unordered_set<int>(numbers.begin(), numbers.end());
  if (numbers.size() >= maxNumbers || !numberIndex_.insert(n).second)
    return false;
  numbers.push_back(n);
  return true;
}

void input_vocabulary::tell(int n) {
  if (told.size() < maxNumbers && std::find(told.begin(), told.end(), n) == told.end())
    told.push_back(n);
}

bool learnNumber(long long n, input_vocabulary &inputs, bool neighbours) {
  bool added = false;
  const bool echo = n >= INT_MIN && n <= INT_MAX && inputs.sent.count(static_cast<int>(n)) != 0;
  for (long long v : {n, n - 1, n + 1}) {
    if (v >= INT_MIN && v <= INT_MAX) {
      if (!echo)
        inputs.tell(static_cast<int>(v));
      added = inputs.addNumber(static_cast<int>(v)) || added;
      added = inputs.addValue(std::to_string(v)) || added;
    }
    if (!neighbours)
      break;
  }
  return added;
}

bool learnText(const std::string &text, input_vocabulary &inputs) {
  long long n = 0;
  if (wholeNumber(text, n))
    return learnNumber(n, inputs);
  return text.size() <= maxLearnedText && inputs.addValue(text);
}

bool learnFromReply(const std::string &reply, input_vocabulary &inputs) {
  bool added = false;
  for (const reply_item &i : replyItems(reply)) {
    added = learnText(i.hasEquals ? i.value : i.name, inputs) || added;
    // A list in a value ("a,b,c"): its items, and how many there are.
    const std::string &value = i.value;
    if (value.find(',') != std::string::npos) {
      std::size_t from = 0, items = 0;
      while (from <= value.size() && items < 64) {
        std::size_t comma = value.find(',', from);
        if (comma == std::string::npos)
          comma = value.size();
        added = learnText(value.substr(from, comma - from), inputs) || added;
        ++items;
        from = comma + 1;
      }
      added = learnNumber(static_cast<long long>(items), inputs) || added;
    }
  }
  return added;
}

bool learnFromTranscript(const std::vector<message> &transcript, input_vocabulary &inputs) {
  bool added = false;
  for (const message &m : transcript) {
    if (m.way != direction::to_host || !m.data || m.type != 0)
      continue;
    host_command c;
    std::string error;
    if (!parseCommand(*m.data, c, error))
      continue;
    if (c.kind == command_kind::text_put)
      added = learnText(std::string(c.value), inputs) || added;
    else if (c.kind == command_kind::send_et)
      added = learnNumber(c.number, inputs) || added;
  }
  return added;
}

bool learnFromProperties(const panel_model &panels, input_vocabulary &inputs) {
  bool added = false;
  for (const panel &p : panels.panels())
    for (const control &c : p.controls)
      for (const auto &property : c.properties)
        if (property.first != "kind")
          added = learnText(property.second, inputs) || added;
  return added;
}

void learnRequests(const std::string &reply, input_vocabulary &inputs) {
  for (const reply_item &i : replyItems(reply)) {
    const std::string &name = i.name, &value = i.value;
    if (name.empty() || name.size() > 200)
      continue;
    addUnique(inputs.names, name);
    addHinted(name, value, inputs); // a hint's values, in place of the hint as written
    for (const std::string &r : {name, name + "=", name + "=" + longText, name + ".part=x", "return=" + name})
      addUnique(inputs.requests, r);
  }
}

namespace {

const char *const fixedRequests[] = {"return=all", "return",    "_events",     "_commands",      "", "=", ".",
                                     "a.b.c=d",    "unknown=1", "instance=i1", "return=instance"};

// Numbers every component is given: the edges of counts and of 32 bits.
const long long fixedNumbers[] = {0,  1,  5,   -1,  INT_MAX, INT_MIN, 2,     3,    7,
                                  10, 16, 100, 255, 256,     1000,    65535, 65536};

} // namespace

bool learnInputs(const component_library &library, const check_options &o, input_vocabulary &inputs,
                 std::string &error) {
  inputs = input_vocabulary();
  for (long long n : fixedNumbers)
    learnNumber(n, inputs, false);
  for (const std::string &t : {std::string(), std::string("a"), std::string("abc"), std::string(16, 'v'),
                               std::string(256, 'v'), std::string(4096, 'v'), std::string("-"),
                               std::string("1.5"), std::string("0x10"), std::string(" 7"), oddBytes})
    inputs.addValue(t);
  {
    hostile_host host;
    component_handle component = createGuarded(library, &host, o.path.c_str());
    if (component == nullptr) {
      error = "creation returned null";
      return false;
    }
    host.attach(std::move(component));
    learnPanels(host.panels(), inputs);
    learnFromTranscript(host.transcript(), inputs);
    learnFromProperties(host.panels(), inputs);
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
  return true;
}

} // namespace check
} // namespace vorn_host
