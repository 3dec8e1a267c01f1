/*
 * Writes a run as JSON lines: each call produces one object on its own line, with a "kind" that
 * tells a reader which members to expect. Texts go through jsonText, and optional ones through
 * jsonTextOrNull, before they enter an object. Only messages, remarks and the summary flush the
 * stream; the other records leave that to a later one.
 */
#include "session/transcript_sink.h"
#include "text/json_text.h"

namespace vorn_host {

namespace {
// One object a line, its members in the order given.
void writeLine(std::ostream &out, const json_object &line) { out << jsonDump(line) << '\n'; }
} // namespace

void json_transcript::begin(const std::string &library, const std::string &path) {
  writeLine(out_, {{"kind", "begin"}, {"library", jsonText(library)}, {"path", jsonText(path)}});
}

void json_transcript::step(const std::string &where, const std::string &text) {
  writeLine(out_, {{"kind", "step"}, {"where", jsonText(where)}, {"text", jsonText(text)}});
}

// Whatever is neither a message nor a breach is written as a note, so a new direction would land
// there too.
void json_transcript::entry(const message &m) {
  if (m.way == direction::to_component || m.way == direction::to_host)
    writeLine(out_, {{"kind", "message"},
                     {"to", m.way == direction::to_component ? "component" : "host"},
                     {"type", m.type},
                     {"data", jsonTextOrNull(m.data)},
                     {"result", jsonTextOrNull(m.result)}});
  else if (m.way == direction::breach)
    writeLine(out_, {{"kind", "breach"}, {"rule", ruleName(m.rule)}, {"text", jsonTextOrNull(m.data)}});
  else
    writeLine(out_, {{"kind", "note"}, {"text", jsonTextOrNull(m.data)}});
  // This also pushes out the steps and replies written before it, so they are not left in the
  // buffer if the component then brings the process down.
  out_.flush();
}

void json_transcript::reply(const std::optional<std::string> &text) {
  writeLine(out_, {{"kind", "reply"}, {"text", jsonTextOrNull(text)}});
}

void json_transcript::expectation(const std::string &where, const std::string &text, bool met,
                                  const std::string &detail) {
  writeLine(out_, {{"kind", "expect"},
                   {"where", jsonText(where)},
                   {"text", jsonText(text)},
                   {"met", met},
                   {"detail", jsonText(detail)}});
}

void json_transcript::stepError(const std::string &where, const std::string &text) {
  writeLine(out_, {{"kind", "error"}, {"where", jsonText(where)}, {"text", jsonText(text)}});
}

void json_transcript::panelShown(const panel &p) {
  // Starting from an explicit array makes a panel without controls give [] rather than null.
  json_object controls = json_object::array();
  for (const control &c : p.controls) {
    // Names are unique on a control: appended without the object's search for each one.
    json_object properties = json_object::object();
    // Appending to the object's own storage keeps the properties in the control's order, but
    // nothing here would merge a repeated name.
    auto &members = properties.get_ref<json_object::object_t &>();
    for (const auto &property : c.properties)
      members.emplace_back(jsonText(property.first).get<std::string>(), jsonText(property.second));
    controls.push_back({{"id", jsonText(c.id)}, {"properties", std::move(properties)}});
  }
  writeLine(out_,
            {{"kind", "panel"}, {"id", jsonText(p.id)}, {"file", jsonText(p.file)}, {"controls", controls}});
}

void json_transcript::summary(const run_summary &s) {
  // "passed" comes from the four fault counts alone: a run with no expectations and no faults
  // passes.
  writeLine(out_, {{"kind", "summary"},
                   {"expectations", s.expectations},
                   {"failed", s.failed},
                   {"breaches", s.breaches},
                   {"stepErrors", s.stepErrors},
                   {"badLayouts", s.badLayouts},
                   {"passed", s.passed()}});
  out_.flush();
}

} // namespace vorn_host
