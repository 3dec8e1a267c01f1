// session_seeds: turns a session file into an input of fuzz_component that replays the session's
// steps, so that the fuzzer starts from the runs people wrote.
//   session_seeds [--alarms] [--path DIR] [--trace FILE] [--texts PREFIX] SESSION OUTPUT
// It runs the steps with Vantrel against the reference host's panels and writes, choice for choice,
// what the fuzz target reads: each event, request, numbered event and raw message, and each command's
// answer as the reference host gives it. "set" changes the panels the answers come from; "show" and
// the expectations send nothing. --alarms creates the component with its alarm fan-out on; --path is
// the directory it is created with (default "", the current one). --trace writes every message of
// the run and each reply as fuzz_component prints them with VORN_FUZZ_TRACE set, to compare the two.
// --texts writes each event and request text to its own file, PREFIX followed by its line number:
// seeds for the message record, which parses both.
// Exit 0 when written, 2 for bad arguments, a session with errors or a file that cannot be written.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "component_input.h"
#include "host_commands.h"
#include "message_types.h"
#include "panel/panel_host.h"
#include "provider_encoder.h"
#include "session/session.h"
#include "session/transcript_sink.h"
#include "vorn_client_export.h"

namespace {

using namespace vorn_fuzz;

// Writes `text` as a choice of `field` and returns what the target reads back: a word of the
// field as its index, else the text spelt out up to its first NUL and the field's length.
std::string encodeText(provider_encoder &out, const text_field &field, const std::string &text) {
  for (std::size_t i = 0; i < field.words.size(); ++i) {
    if (text == field.words[i]) {
      out.boolean(true);
      out.inRange<std::size_t>(0, field.words.size() - 1, i);
      return text;
    }
  }
  const std::string spelt = std::string(text.c_str()).substr(0, field.longest);
  out.boolean(false);
  out.string(spelt, field.longest);
  return spelt;
}

bool fits(const std::string &text, std::size_t longest) {
  return text.size() <= longest && text.find('\0') == std::string::npos;
}

// The reference host's panels answer; each answer is written as the fuzz host's choice that gives
// it back, and the component gets what that choice gives (null for an answer no choice can carry).
class encoding_host : public vorn_host::panel_host {
public:
  encoding_host(provider_encoder &out, vorn_host::transcript_sink *trace) : out_(out), notesLeftOut_(trace) {
    if (trace != nullptr)
      observe(&notesLeftOut_);
  }

  // After the last step the input has run out: every answer the target reads then is null.
  void stopEncoding() { encoding_ = false; }

  std::optional<std::string> answer(const std::string &command) override {
    const std::optional<std::string> given = panel_host::answer(command);
    return encoding_ ? encode(command, given) : std::nullopt;
  }

private:
  std::optional<std::string> encode(const std::string &command, const std::optional<std::string> &given) {
    const bool textGet = vorn_command_of(command.c_str()) == vorn_cmd_text_get;
    if (vorn_command_of(command.c_str()) == vorn_cmd_control_list) {
      if (given && encodeIdList(*given))
        return given;
      out_.boolean(false);
    }
    const std::string prefix = (textGet ? askedProperty(command) : std::string("text")) + "=";
    if (!given) {
      out_.inRange<int>(0, last_answer, answer_null);
    } else if (given->empty()) {
      out_.inRange<int>(0, last_answer, answer_empty);
    } else if (given->compare(0, prefix.size(), prefix) == 0 &&
               fits(given->substr(prefix.size()), value_field.longest)) {
      out_.inRange<int>(0, last_answer, answer_asked_property);
      encodeText(out_, value_field, given->substr(prefix.size()));
    } else if (fits(*given, longest_any_answer)) {
      out_.inRange<int>(0, last_answer, answer_any);
      out_.string(*given, longest_any_answer);
    } else {
      out_.inRange<int>(0, last_answer, answer_null);
      return std::nullopt;
    }
    return given;
  }

  // An "XI" answer as a list of ids, when it fits one.
  bool encodeIdList(const std::string &ids) {
    std::vector<std::string> items;
    std::stringstream in(ids);
    for (std::string item; std::getline(in, item, ',');)
      items.push_back(item);
    if (!ids.empty() && ids.back() == ',')
      items.emplace_back();
    if (items.size() > static_cast<std::size_t>(most_ids))
      return false;
    for (const std::string &item : items)
      if (!fits(item, id_field.longest))
        return false;
    out_.boolean(true);
    out_.inRange<int>(0, most_ids, static_cast<int>(items.size()));
    for (const std::string &item : items)
      encodeText(out_, id_field, item);
    return true;
  }

  // The trace without the host's notes: the fuzz host makes none, and the traces are compared.
  class without_notes : public vorn_host::message_sink {
  public:
    explicit without_notes(vorn_host::message_sink *to) : to_(to) {}
    void entry(const vorn_host::message &m) override {
      if (m.way != vorn_host::direction::host_note)
        to_->entry(m);
    }
    void reply(const std::optional<std::string> &text) override { to_->reply(text); }

  private:
    vorn_host::message_sink *to_;
  };

  provider_encoder &out_;
  without_notes notesLeftOut_;
  bool encoding_ = true;
};

void step(int kind, provider_encoder &out) { out.inRange<int>(0, last_step, kind); }

void *datum(provider_encoder &out, std::intptr_t value) {
  out.integral<std::uintptr_t>(static_cast<std::uintptr_t>(value));
  return reinterpret_cast<void *>(value);
}

bool isOpaque(int type, int &index) {
  for (index = 0; index < static_cast<int>(std::size(opaque_types)); ++index)
    if (opaque_types[index] == type)
      return true;
  return false;
}

// Writes one step and carries it out. False for a step that sends the component nothing.
bool replay(const vorn_host::session_step &s, provider_encoder &out, encoding_host &host) {
  using vorn_host::step_kind;
  switch (s.kind) {
  case step_kind::event: {
    step(step_control_event, out);
    const std::string panel = encodeText(out, panel_field, s.panel);
    const std::string control = encodeText(out, control_field, s.control);
    const std::string event = encodeText(out, event_field, s.text);
    out.inRange(0, null_one_in - 1, 1); // a whole record
    host.controlEvent(panel, control, event);
    return true;
  }
  case step_kind::request: {
    step(step_parent_request, out);
    out.inRange(0, null_one_in - 1, 1); // a text
    host.parentRequest(encodeText(out, request_field, s.text).c_str());
    return true;
  }
  case step_kind::numbered:
    step(step_numbered_event, out);
    out.integral<int>(s.number);
    host.numberedEvent(s.number);
    return true;
  case step_kind::raw: {
    int index = 0;
    if (s.number == vorn_msg_parent_request) { // null, as the session allows no other datum
      step(step_parent_request, out);
      out.inRange(0, null_one_in - 1, 0);
      encodeText(out, request_field, "");
      host.parentRequest(nullptr);
    } else if (s.number == vorn_msg_release) {
      step(step_release_null, out);
      host.raw(nullptr, vorn_msg_release);
    } else if (s.number == vorn_msg_numbered_event) {
      step(step_wide_numbered_event, out);
      host.raw(datum(out, s.datum), vorn_msg_numbered_event);
    } else if (isOpaque(s.number, index)) {
      step(step_opaque_type, out);
      void *d = datum(out, s.datum);
      out.inRange(0, static_cast<int>(std::size(opaque_types)) - 1, index);
      host.raw(d, s.number);
    } else { // outside the protocol (a control event without a record is refused by the parser)
      step(step_unknown_type, out);
      out.integral<int>(s.number);
      host.raw(datum(out, s.datum), s.number);
    }
    return true;
  }
  case step_kind::set: {
    vorn_host::panel *p = host.panels().find(s.panel);
    if (vorn_host::control *c = p ? p->find(s.control) : nullptr)
      c->set(s.name, s.text);
    return false;
  }
  default:
    return false;
  }
}

bool writeTexts(const std::vector<vorn_host::session_step> &steps, const std::string &prefix) {
  for (const vorn_host::session_step &s : steps) {
    if (s.kind != vorn_host::step_kind::event && s.kind != vorn_host::step_kind::request)
      continue;
    const std::string name = prefix + std::to_string(s.line);
    std::ofstream file(name, std::ios::binary);
    if (!(file << s.text).flush()) {
      std::cerr << "session_seeds: " << name << ": cannot be written\n";
      return false;
    }
  }
  return true;
}

int usage(const std::string &why) {
  std::cerr
      << "session_seeds: " << why << "\n"
      << "usage: session_seeds [--alarms] [--path DIR] [--trace FILE] [--texts PREFIX] SESSION OUTPUT\n";
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  bool alarms = false;
  std::string path, tracePath, textsPrefix;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--alarms")
      alarms = true;
    else if (arg == "--path" && i + 1 < argc)
      path = argv[++i];
    else if (arg == "--trace" && i + 1 < argc)
      tracePath = argv[++i];
    else if (arg == "--texts" && i + 1 < argc)
      textsPrefix = argv[++i];
    else if (arg.compare(0, 2, "--") == 0)
      return usage("unknown option " + arg);
    else
      files.push_back(arg);
  }
  if (files.size() != 2)
    return usage("a session file and an output file are needed");
  if (!fits(path, path_field.longest))
    return usage("the path is longer than " + std::to_string(path_field.longest) + " bytes");

  std::ifstream sessionFile(files[0], std::ios::binary);
  std::stringstream text;
  text << sessionFile.rdbuf();
  if (!sessionFile) {
    std::cerr << "session_seeds: " << files[0] << ": cannot be read\n";
    return 2;
  }
  std::vector<std::string> errors;
  const std::vector<vorn_host::session_step> steps =
      vorn_host::parseSession(text.str(), files[0], path, errors);
  for (const std::string &e : errors)
    std::cerr << e << '\n';
  if (!errors.empty())
    return 2;

  if (!textsPrefix.empty() && !writeTexts(steps, textsPrefix))
    return 2;

  std::ofstream traceFile;
  std::unique_ptr<vorn_host::text_transcript> trace;
  if (!tracePath.empty()) {
    traceFile.open(tracePath, std::ios::binary);
    trace = std::make_unique<vorn_host::text_transcript>(traceFile);
  }

  provider_encoder out;
  encoding_host host(out, trace.get());
  out.boolean(alarms);
  out.inRange(0, hostless_one_in - 1, 1); // with a host
  const std::string created = encodeText(out, path_field, path);
  host.attach(vorn_host::component_handle(alarms ? new alarmed_vantrel(&host, created.c_str())
                                                 : load_vorn_client_script(&host, created.c_str())));

  int run = 0;
  for (const vorn_host::session_step &s : steps) {
    if (s.kind == vorn_host::step_kind::remove)
      break; // the target deletes the component when the input ends
    if (run == longest_run) {
      std::cerr << "session_seeds: " << files[0] << ":" << s.line
                << ": the steps from here on are left out\n";
      break;
    }
    run += replay(s, out, host) ? 1 : 0;
  }
  host.stopEncoding();
  host.destroy();

  std::ofstream seed(files[1], std::ios::binary);
  seed << out.bytes();
  if (!seed.flush() || (!tracePath.empty() && !traceFile.flush())) {
    std::cerr << "session_seeds: " << files[1] << ": cannot be written\n";
    return 2;
  }
  return 0;
}
