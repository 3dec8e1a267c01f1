// Fuzz target: the whole component behind its dispatcher. The input decodes into the component's
// creation, a sequence of host messages (every type, unknown ones too) and the host's answer to each
// command the component sends, then the deletion. It runs against host_link, whose ownership ledger
// checks every handed-back answer; a breach, a wrong reply or a wrong command aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "component_input.h"
#include "control_record.h"
#include "fuzz_check.h"
#include "host_commands.h"
#include "link/host_link.h"
#include "message_types.h"
#include "script_message.h"
#include "session/transcript_sink.h"
#include "vorn_client_export.h"

namespace {

using namespace vorn_fuzz;

std::string pickText(FuzzedDataProvider &in, const std::vector<const char *> &words, std::size_t longest) {
  if (in.ConsumeBool())
    return words[in.ConsumeIntegralInRange<std::size_t>(0, words.size() - 1)];
  return std::string(in.ConsumeRandomLengthString(longest).c_str());
}

std::string pickText(FuzzedDataProvider &in, const text_field &field) {
  return pickText(in, field.words, field.longest);
}

// With VORN_FUZZ_TRACE set, every message of the run and each reply, as the reference host shows
// them, on standard output: a seed made from a session can be compared with the session's run.
vorn_host::transcript_sink *traceSink() {
  static vorn_host::text_transcript sink(std::cout);
  static const bool tracing = std::getenv(trace_variable) != nullptr;
  return tracing ? &sink : nullptr;
}

// A host whose answers come from the fuzz input: null, empty, without "=", for the property asked
// for or another one, long, or any bytes.
class fuzz_host : public vorn_host::host_link {
public:
  std::optional<std::string> lastTextGet; // the answer to the last "TG"

  explicit fuzz_host(FuzzedDataProvider &in, vorn_host::message_sink *trace) : in_(in) { observe(trace); }
  std::optional<std::string> answer(const std::string &command) override {
    std::optional<std::string> chosen = choose(command);
    if (vorn_command_of(command.c_str()) == vorn_cmd_text_get)
      lastTextGet = chosen;
    return chosen;
  }

private:
  std::optional<std::string> choose(const std::string &command) {
    if (vorn_command_of(command.c_str()) == vorn_cmd_control_list && in_.ConsumeBool()) {
      std::string ids;
      for (int n = in_.ConsumeIntegralInRange(0, most_ids); n > 0; --n)
        ids += pickText(in_, id_field) + (n > 1 ? "," : "");
      return ids;
    }
    const std::string property =
        vorn_command_of(command.c_str()) == vorn_cmd_text_get ? askedProperty(command) : "text";
    switch (in_.ConsumeIntegralInRange<int>(0, last_answer)) {
    case answer_null:
      return std::nullopt;
    case answer_empty:
      return std::string();
    case answer_without_equals:
      return pickText(in_, {"abc", "%1%2%3", "text", "value"}, 40);
    case answer_asked_property:
      return property + "=" + pickText(in_, value_field);
    case answer_other_property:
      return pickText(in_, {"other", "Text", "text ", "", "%3%3%3"}, 20) + "=" +
             pickText(in_, {"abc", "7"}, 40);
    case answer_long: // longer than any inline buffer, with every kind of separator inside
      return property + "=" + std::string(in_.ConsumeIntegralInRange<std::size_t>(64, 70000), '.') + "=,\n%1";
    case answer_placeholder_name: { // another property named by many placeholders, which the diagnostic
                                    // echoes
      std::string name;
      for (std::size_t n = in_.ConsumeIntegralInRange<std::size_t>(1, 30000); n > 0; --n)
        name += "%3";
      return name + "=" + property;
    }
    default:
      return std::string(in_.ConsumeRandomLengthString(longest_any_answer).c_str());
    }
  }

  FuzzedDataProvider &in_;
};

// A run of the poison's byte in a command is judged a read of a handed-back answer; here the fuzzer's
// own texts may hold such a run, and a real read of a freed answer is AddressSanitizer's to report.
void expectNoBreach(fuzz_host &host) {
  for (const vorn_host::breach &b : host.breaches())
    if (b.rule != vorn_host::protocol_rule::answer_not_read_after)
      fail("ownership ledger: " + b.text);
}

// What the component's parent-request protocol replies, worked out from the parsed request.
struct parent_model {
  std::string myParam;

  std::optional<std::string> reply(const char *text) {
    script_message request(text);
    const std::string command = request.command, value = request.value;
    if (command == "return")
      return value == "all" || value == "myParam" ? std::optional<std::string>("myParam=" + myParam)
                                                  : std::nullopt;
    if (command == "myParam")
      myParam = value;
    if (command == "_events")
      return std::string("notify=*");
    if (command == "_commands")
      return std::string("myParam=[value]");
    return std::nullopt;
  }
};

// A control event with panel, id and event text from the input; checks what Vantrel sends for it.
void controlEvent(FuzzedDataProvider &in, fuzz_host &host, bool checked) {
  const std::string panel = pickText(in, panel_field);
  const std::string id = pickText(in, control_field);
  const std::string event = pickText(in, event_field);
  host.clearTranscript();
  host.lastTextGet.reset();
  if (in.ConsumeIntegralInRange(0, null_one_in - 1) == 0) { // a record with any of its pointers null
    script_message parsed(event.c_str());
    control_record record{{nullptr, nullptr},
                          in.ConsumeBool() ? panel.c_str() : nullptr,
                          in.ConsumeBool() ? id.c_str() : nullptr,
                          in.ConsumeBool() ? &parsed : nullptr};
    check(host.raw(&record, vorn_msg_control) == nullptr, "a control event's result");
    return;
  }
  host.controlEvent(panel, id, event);
  if (!checked || panel != "1")
    return;
  const std::vector<std::string> sent = host.commands();
  if (id == "1") {
    check(sent == std::vector<std::string>{"TP 'text=Hello from Parent' '1' '11'"}, "control 1's greeting");
  } else if (id == "11") {
    const std::string value = script_message(event.c_str()).value;
    check(sent == std::vector<std::string>{"TP 'text=" + value + "' '1' '21'"}, "control 11's value into 21");
  } else if (id == "2") {
    std::string copied;
    if (host.lastTextGet && host.lastTextGet->compare(0, 5, "text=") == 0)
      copied = host.lastTextGet->substr(5);
    check(sent.size() == 2 && sent[0] == "TG '1' '11' 'text'", "control 2 asks for the child's text");
    check(sent[1] == "TP 'text=" + copied + "' '1' '22'", "control 2 copies the child's text");
  }
}

void *arbitrary(FuzzedDataProvider &in) { return reinterpret_cast<void *>(in.ConsumeIntegral<uintptr_t>()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz_host host(in, traceSink());
  const bool alarms = in.ConsumeBool();
  const bool withHost = in.ConsumeIntegralInRange(0, hostless_one_in - 1) != 0;
  const std::string path = pickText(in, path_field);
  vorn_client_callback *hostSide = withHost ? &host : nullptr;
  vorn_host::component_handle component(alarms ? new alarmed_vantrel(hostSide, path.c_str())
                                               : load_vorn_client_script(hostSide, path.c_str()));
  check(component != nullptr, "the export created nothing");
  host.attach(std::move(component));
  expectNoBreach(host);
  if (withHost) {
    const std::string file = path.empty() ? "p1.vorn_ui" : path + "/p1.vorn_ui";
    check(host.commands() == std::vector<std::string>{"PS '1' '" + file + "'"}, "creation shows panel 1");
  }

  parent_model parent;
  for (int step = 0; step < longest_run && in.remaining_bytes() > 0; ++step) {
    host.clearTranscript();
    switch (in.ConsumeIntegralInRange<int>(0, last_step)) {
    case step_control_event:
      controlEvent(in, host, withHost && !alarms);
      break;
    case step_parent_request: {
      const bool none = in.ConsumeIntegralInRange(0, null_one_in - 1) == 0;
      const std::string text = pickText(in, request_field);
      const std::optional<std::string> reply = host.parentRequest(none ? nullptr : text.c_str());
      check(reply == parent.reply(none ? nullptr : text.c_str()), "a parent request's reply");
      break;
    }
    case step_numbered_event: {
      const int id = in.ConsumeIntegral<int>();
      host.numberedEvent(id);
      check(!withHost || host.commands() == std::vector<std::string>{"ET " + std::to_string(id)},
            "a numbered event's ET");
      break;
    }
    case step_wide_numbered_event: { // the datum's full width: the component reads it as an int
      void *datum = arbitrary(in);
      host.raw(datum, vorn_msg_numbered_event);
      const int id = static_cast<int>(reinterpret_cast<intptr_t>(datum));
      check(!withHost || host.commands() == std::vector<std::string>{"ET " + std::to_string(id)},
            "a wide numbered event's ET");
      break;
    }
    case step_opaque_type: { // types whose datum the component never opens
      void *datum = arbitrary(in);
      const int type =
          opaque_types[in.ConsumeIntegralInRange(0, static_cast<int>(std::size(opaque_types)) - 1)];
      check(host.raw(datum, type) == nullptr, "an opaque type's result");
      check(host.commands().empty(), "an opaque type sent a command");
      break;
    }
    case step_release_null:
      check(host.raw(nullptr, vorn_msg_release) == nullptr, "handing back null");
      break;
    default: { // step_unknown_type: a type outside the protocol
      const int type = in.ConsumeIntegral<int>();
      if (type >= vorn_msg_command && type <= vorn_msg_event7)
        break;
      check(host.raw(arbitrary(in), type) == nullptr && host.commands().empty(),
            "an unknown type was acted on");
    }
    }
    expectNoBreach(host);
  }

  host.clearTranscript();
  if (withHost) {
    host.destroy();
    check(host.commands() == std::vector<std::string>{"AS"}, "deletion sends AS alone");
  } else {
    host.detach().reset(); // with no host it sends nothing, not even AS
  }
  expectNoBreach(host);
  return 0;
}
