/*
 * Renders a session as indented text lines on out_, one call per event. A message is first worded
 * by its direction and type, with control bytes escaped where the text is free-form, and the
 * finished phrase then goes through displayText. That order matters: escaping works on the raw
 * bytes, and the conversion for display comes last. entry, reply and summary flush the stream,
 * while lines from the other calls may wait in its buffer until one of those runs.
 */
#include "message_types.h"
#include "panel/layout_file.h"
#include "session/panel_picture.h"
#include "session/transcript_sink.h"
#include "text/display_text.h"
#include "text/text_escape.h"

namespace vorn_host {

namespace {
// A command as sent, with only its control bytes escaped (its quotes are part of it).
std::string commandText(const std::string &text) {
  std::string out;
  for (char c : text) {
    // The cast keeps bytes from 0x80 up out of this branch where char is signed; they stay as they
    // are for displayText to judge.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      const std::string escaped = quote(std::string(1, c));
      // For a tab, quote gives four characters, the escape \t between two quotes; dropping the
      // first and last leaves just \t.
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
  // Without a first space this is npos as well, so the one test below covers records with no space
  // and with one.
  const std::size_t second = first == std::string::npos ? first : data.find(' ', first + 1);
  if (second == std::string::npos)
    return quote(data);
  // "main ok a b" has its spaces at 4 and 7, giving panel main, control ok and the text "a b":
  // only the first two spaces separate fields.
  return "panel " + data.substr(0, first) + ", control " + data.substr(first + 1, second - first - 1) + ", " +
         quote(data.substr(second + 1));
}

// A message without data still gets a phrase, and each type marks the gap its own way: "no
// record", null, "?" or nothing at all.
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
    // shown writes a missing answer as null without quotes, so it differs from an answer whose
    // text is the word null.
    return (m.data ? commandText(*m.data) : std::string("(null command text)")) + "   => " + shown(m.result);
  case vorn_msg_release:
    return "the answer handed back";
  default:
    return "message of a type a component does not send";
  }
}
} // namespace

void text_transcript::begin(const std::string &library, const std::string &path) {
  // quote leaves bytes from 0x80 up alone, so displayText still finds the path's UTF-8 sequences
  // whole.
  out_ << "vorn-host: component " << displayText(library) << ", path " << displayText(quote(path)) << '\n';
}

void text_transcript::step(const std::string &where, const std::string &text) {
  // The parts are joined before conversion, so one malformed byte in either makes the whole line
  // appear byte by byte as Latin-1.
  out_ << "-- " << displayText((where.empty() ? "" : where + ": ") + text) << '\n';
}

void text_transcript::entry(const message &m) {
  switch (m.way) {
  case direction::to_component:
    out_ << "   >> [" << m.type << "] " << displayText(intoComponent(m)) << '\n';
    break;
  case direction::to_host:
    out_ << "   << [" << m.type << "] " << displayText(outOfComponent(m)) << '\n';
    break;
  case direction::host_note:
    out_ << "   !! " << displayText(m.data.value_or("")) << '\n';
    break;
  case direction::breach:
    out_ << "   !! ownership rule broken: " << displayText(m.data.value_or("")) << '\n';
    break;
  }
  out_.flush(); // seen before anything the component writes itself, and before a crash
}

void text_transcript::reply(const std::optional<std::string> &text) {
  out_ << "      reply " << displayText(shown(text)) << '\n';
  out_.flush(); // as an entry is
}

// A met expectation prints its text alone; where and detail reach the output only on a failure.
void text_transcript::expectation(const std::string &where, const std::string &text, bool met,
                                  const std::string &detail) {
  if (met)
    out_ << "   ok   " << displayText(text) << '\n';
  else
    out_ << "   FAIL " << displayText(where + ": " + text + ": " + detail) << '\n';
}

void text_transcript::stepError(const std::string &where, const std::string &text) {
  out_ << "   ERROR " << displayText((where.empty() ? "" : where + ": ") + text) << '\n';
}

void text_transcript::panelShown(const panel &p) {
  out_ << "   panel " << displayText(p.id) << " (from " << displayText(p.file) << ")\n";
  for (const std::string &line : panelPicture(p))
    out_ << "   " << line << '\n';
}

// Unlike panelShown, which draws a picture, this writes one layout line for each control, in the
// order the panel holds them.
void text_transcript::panelListed(const panel &p) {
  out_ << "   panel " << p.id << " (from " << p.file << ")\n";
  for (const control &c : p.controls)
    out_ << "     " << layoutLine(c) << '\n';
}

namespace {
// "1 expectation", "2 expectations".
std::string count(int n, const char *one, const char *many) {
  // Only exactly 1 takes the singular, so zero reads "0 steps".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
} // namespace

void text_transcript::summary(const run_summary &s) {
  if (s.passed()) {
    out_ << "== passed: " << count(s.expectations, "expectation", "expectations") << " met\n";
  } else {
    // The four counts are printed even when zero, so the line shows which kinds of failure
    // occurred. The noun follows the total, not the failures: 1 failed of 3 reads "1 of 3
    // expectations not met".
    out_ << "== FAILED: " << s.failed << " of " << count(s.expectations, "expectation", "expectations")
         << " not met, " << count(s.breaches, "ownership rule", "ownership rules") << " broken, "
         << count(s.stepErrors, "step", "steps") << " not carried out, "
         << count(s.badLayouts, "layout file", "layout files") << " not read\n";
  }
  out_.flush();
}

// The marks, type numbers and command words here are literals, not taken from the code that writes
// them, so a change to entry or to the message types has to be repeated in this text.
void writeTranscriptLegend(std::ostream &out) {
  out << "How to read the transcript:\n"
         "  -- FILE:LINE: STEP   a step; the lines under it are what it caused\n"
         "  >> [T] ...           a message into the component, of type T: [2] control event, [3] parent\n"
         "                       request, [4] numbered event, [5] the reply handed back\n"
         "  << [0] COMMAND => A  a command from the component and the host's answer A (null or a text);\n"
         "                       PS shows a panel, TP sets a property, TG reads one, XI lists control ids,\n"
         "                       ET and AS are recorded (AS: the component's last word)\n"
         "  << [5]               the component hands back the host's answer\n"
         "     reply TEXT        what a parent request replied\n"
         "  !! ...               a warning from the host, or an ownership rule broken\n"
         "  ok / FAIL / ERROR    an expectation met / not met; a step not carried out\n";
}

} // namespace vorn_host
