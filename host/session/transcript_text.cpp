#include "message_types.h"
#include "panel/layout_file.h"
#include "session/transcript_sink.h"
#include "text/text_escape.h"

namespace vorn_host {

namespace {
// A command as sent, with only its control bytes escaped (its quotes are part of it).
std::string commandText(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      const std::string escaped = quote(std::string(1, c));
      out += escaped.substr(1, escaped.size() - 2);
    } else {
      out += c;
    }
  }
  return out;
}

// The host records a control event as "PANEL CONTROL TEXT".
std::string controlEventText(const std::string &data) {
  const std::size_t first = data.find(' ');
  const std::size_t second = first == std::string::npos ? first : data.find(' ', first + 1);
  if (second == std::string::npos)
    return quote(data);
  return "panel " + data.substr(0, first) + ", control " + data.substr(first + 1, second - first - 1) + ", " +
         quote(data.substr(second + 1));
}

std::string intoComponent(const message &m) {
  switch (m.type) {
  case vorn_msg_control:
    return "control event, " + (m.data ? controlEventText(*m.data) : std::string("no record"));
  case vorn_msg_parent_request:
    return "parent request " + shown(m.data);
  case vorn_msg_numbered_event:
    return "numbered event " + m.data.value_or("?");
  case vorn_msg_release:
    return "the reply handed back";
  default:
    return "message" + (m.data ? " " + quote(*m.data) : std::string());
  }
}

std::string outOfComponent(const message &m) {
  switch (m.type) {
  case vorn_msg_command:
    return (m.data ? commandText(*m.data) : std::string("(null command text)")) + "   => " + shown(m.result);
  case vorn_msg_release:
    return "the answer handed back";
  default:
    return "message of a type a component does not send";
  }
}
} // namespace

void text_transcript::begin(const std::string &library, const std::string &path) {
  out_ << "vorn-host: component " << library << ", path " << quote(path) << '\n';
}

void text_transcript::step(const std::string &where, const std::string &text) {
  out_ << "-- " << (where.empty() ? "" : where + ": ") << text << '\n';
}

void text_transcript::entry(const message &m) {
  switch (m.way) {
  case direction::to_component:
    out_ << "   >> [" << m.type << "] " << intoComponent(m) << '\n';
    break;
  case direction::to_host:
    out_ << "   << [" << m.type << "] " << outOfComponent(m) << '\n';
    break;
  case direction::host_note:
    out_ << "   !! " << m.data.value_or("") << '\n';
    break;
  case direction::breach:
    out_ << "   !! ownership rule broken: " << m.data.value_or("") << '\n';
    break;
  }
  out_.flush(); // seen before anything the component writes itself, and before a crash
}

void text_transcript::reply(const std::optional<std::string> &text) {
  out_ << "      reply " << shown(text) << '\n';
}

void text_transcript::expectation(const std::string &where, const std::string &text, bool met,
                                  const std::string &detail) {
  if (met)
    out_ << "   ok   " << text << '\n';
  else
    out_ << "   FAIL " << where << ": " << text << ": " << detail << '\n';
}

void text_transcript::stepError(const std::string &where, const std::string &text) {
  out_ << "   ERROR " << (where.empty() ? "" : where + ": ") << text << '\n';
}

void text_transcript::panelShown(const panel &p) {
  out_ << "   panel " << p.id << " (from " << p.file << ")\n";
  for (const control &c : p.controls)
    out_ << "     " << layoutLine(c) << '\n';
}

void text_transcript::summary(const run_summary &s) {
  if (s.passed()) {
    out_ << "== passed: " << s.expectations << " expectations met\n";
  } else {
    out_ << "== FAILED: " << s.failed << " of " << s.expectations << " expectations not met, " << s.breaches
         << " ownership rules broken, " << s.stepErrors << " steps not carried out, " << s.badLayouts
         << " layout files not read\n";
  }
  out_.flush();
}

} // namespace vorn_host
