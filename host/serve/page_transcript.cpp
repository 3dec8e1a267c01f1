/*
 * Turns transcript reports and panel changes into hub events. Reports go through text_, which
 * writes into buffer_, and publish() then empties the buffer into one "lines" event, so each
 * report must be published before the next is written. Panel changes skip the buffer and go
 * straight to the hub as structured JSON.
 */
#include "serve/page_transcript.h"

#include "link/command_text.h"
#include "message_types.h"
#include "text/display_text.h"
#include "text/json_text.h"

namespace vorn_host {

using nlohmann::json;

// Properties are [name, value] arrays, not an object, which keeps their order; event_hub::apply()
// reads them by index 0 and 1.
json panelJson(const panel &p) {
  json controls = json::array();
  for (const control &c : p.controls) {
    json properties = json::array();
    for (const auto &property : c.properties)
      properties.push_back(json::array({displayText(property.first), displayText(property.second)}));
    controls.push_back({{"id", displayText(c.id)}, {"properties", std::move(properties)}});
  }
  return {{"id", displayText(p.id)}, {"file", displayText(p.file)}, {"controls", std::move(controls)}};
}

json panelsJson(const panel_model &panels) {
  json all = json::array();
  for (const panel &p : panels.panels())
    all.push_back(panelJson(p));
  return all;
}

// Splits the buffer at newlines and gives each line the same mark. "a\n\nb\n" becomes "a", "" and
// "b": an inner empty line is kept, and the final newline adds none. An empty buffer publishes
// nothing.
void page_transcript::publish(const char *mark) {
  const std::string text = buffer_.str();
  buffer_.str(std::string());
  json lines = json::array();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back({{"text", displayText(text.substr(start, end - start))}, {"mark", mark}});
    start = end + 1;
  }
  if (!lines.empty())
    hub_.publish({{"kind", "lines"}, {"lines", std::move(lines)}});
}

void page_transcript::hostLine(const std::string &text, const char *mark) {
  buffer_ << text << '\n';
  publish(mark);
}

void page_transcript::begin(const std::string &library, const std::string &path) {
  text_.begin(library, path);
  publish("begin");
}

void page_transcript::step(const std::string &where, const std::string &text) {
  text_.step(where, text);
  publish("step");
}

void page_transcript::entry(const message &m) {
  text_.entry(m);
  // The mark depends only on which way the message went; a message that takes several lines has it
  // on each of them.
  switch (m.way) {
  case direction::to_component:
    publish("in");
    break;
  case direction::to_host:
    publish("out");
    break;
  case direction::host_note:
    publish("note");
    break;
  case direction::breach:
    publish("breach");
    break;
  }
}

void page_transcript::panelPut(const panel &p) { hub_.publish({{"kind", "panel"}, {"panel", panelJson(p)}}); }

// Sends the value the control holds now, and nothing if it has no such property. The ids pass
// through displayText as in panelJson(), so the hub compares them in the same form when it looks
// for the panel and control.
void page_transcript::propertySet(const panel &p, const control &c, const std::string &name) {
  if (const std::string *value = c.find(name))
    hub_.publish({{"kind", "property"},
                  {"panel", displayText(p.id)},
                  {"control", displayText(c.id)},
                  {"name", displayText(name)},
                  {"value", displayText(*value)}});
}

void page_transcript::reply(const std::optional<std::string> &text) {
  text_.reply(text);
  publish("reply");
}

void page_transcript::expectation(const std::string &where, const std::string &text, bool met,
                                  const std::string &detail) {
  text_.expectation(where, text, met, detail);
  publish(met ? "ok" : "fail");
}

void page_transcript::stepError(const std::string &where, const std::string &text) {
  text_.stepError(where, text);
  publish("error");
}

void page_transcript::panelShown(const panel &p) {
  text_.panelShown(p);
  publish("panel");
}

void page_transcript::summary(const run_summary &s) {
  text_.summary(s);
  // A run that did not pass gets the same mark as an unmet expectation.
  publish(s.passed() ? "summary" : "fail");
}

} // namespace vorn_host
