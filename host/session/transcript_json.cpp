#include "session/transcript_sink.h"
#include "text/text_escape.h"

namespace vorn_host {

namespace {
std::string json(const std::optional<std::string> &text) { return text ? jsonString(*text) : "null"; }

} // namespace

void json_transcript::begin(const std::string &library, const std::string &path) {
  out_ << "{\"kind\":\"begin\",\"library\":" << jsonString(library) << ",\"path\":" << jsonString(path)
       << "}\n";
}

void json_transcript::step(const std::string &where, const std::string &text) {
  out_ << "{\"kind\":\"step\",\"where\":" << jsonString(where) << ",\"text\":" << jsonString(text) << "}\n";
}

void json_transcript::entry(const message &m) {
  if (m.way == direction::to_component || m.way == direction::to_host)
    out_ << "{\"kind\":\"message\",\"to\":\"" << (m.way == direction::to_component ? "component" : "host")
         << "\",\"type\":" << m.type << ",\"data\":" << json(m.data) << ",\"result\":" << json(m.result)
         << "}\n";
  else if (m.way == direction::breach)
    out_ << "{\"kind\":\"breach\",\"rule\":\"" << ruleName(m.rule) << "\",\"text\":" << json(m.data) << "}\n";
  else
    out_ << "{\"kind\":\"note\",\"text\":" << json(m.data) << "}\n";
  out_.flush();
}

void json_transcript::reply(const std::optional<std::string> &text) {
  out_ << "{\"kind\":\"reply\",\"text\":" << json(text) << "}\n";
}

void json_transcript::expectation(const std::string &where, const std::string &text, bool met,
                                  const std::string &detail) {
  out_ << "{\"kind\":\"expect\",\"where\":" << jsonString(where) << ",\"text\":" << jsonString(text)
       << ",\"met\":" << (met ? "true" : "false") << ",\"detail\":" << jsonString(detail) << "}\n";
}

void json_transcript::stepError(const std::string &where, const std::string &text) {
  out_ << "{\"kind\":\"error\",\"where\":" << jsonString(where) << ",\"text\":" << jsonString(text) << "}\n";
}

void json_transcript::panelShown(const panel &p) {
  out_ << "{\"kind\":\"panel\",\"id\":" << jsonString(p.id) << ",\"file\":" << jsonString(p.file)
       << ",\"controls\":[";
  for (std::size_t i = 0; i < p.controls.size(); ++i) {
    const control &c = p.controls[i];
    out_ << (i ? "," : "") << "{\"id\":" << jsonString(c.id) << ",\"properties\":{";
    for (std::size_t j = 0; j < c.properties.size(); ++j)
      out_ << (j ? "," : "") << jsonString(c.properties[j].first) << ":"
           << jsonString(c.properties[j].second);
    out_ << "}}";
  }
  out_ << "]}\n";
}

void json_transcript::summary(const run_summary &s) {
  out_ << "{\"kind\":\"summary\",\"expectations\":" << s.expectations << ",\"failed\":" << s.failed
       << ",\"breaches\":" << s.breaches << ",\"stepErrors\":" << s.stepErrors
       << ",\"badLayouts\":" << s.badLayouts << ",\"passed\":" << (s.passed() ? "true" : "false") << "}\n";
  out_.flush();
}

} // namespace vorn_host
