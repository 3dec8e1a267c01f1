// Fuzz target: the whole component behind its dispatcher. The input decodes into the component's
// creation, a sequence of host messages (every type, unknown ones too) and the host's answer to each
// command the component sends, then the deletion. It runs against host_link, whose ownership ledger
// checks every handed-back answer; a breach, a wrong reply or a wrong command aborts.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control_record.h"
#include "fuzz_check.h"
#include "host_link.h"
#include "message_types.h"
#include "script_message.h"
#include "vantrel.h"

extern "C" vorn_client_callback *load_vorn_client_script(vorn_client_callback *host, const char *path);

namespace {

using vorn_fuzz::check;
using vorn_fuzz::fail;

// Vantrel with the base class's alarm fan-out switched on, so that the fuzzer reaches it too.
class alarmed_vantrel : public Vantrel {
public:
  alarmed_vantrel(vorn_client_callback *host, const char *path) : Vantrel(host, path) { handleAlarms = true; }
};

std::string pickText(FuzzedDataProvider &in, const std::vector<const char *> &words, std::size_t longest) {
  if (in.ConsumeBool())
    return words[in.ConsumeIntegralInRange<std::size_t>(0, words.size() - 1)];
  return std::string(in.ConsumeRandomLengthString(longest).c_str());
}

// The property a "TG '{panel}' '{control}' '{param}'" asks for.
std::string askedProperty(const std::string &command) {
  const std::size_t close = command.size() - 1;
  const std::size_t open = command.rfind('\'', close - 1);
  return open == std::string::npos || close <= open ? std::string()
                                                    : command.substr(open + 1, close - open - 1);
}

// A host whose answers come from the fuzz input: null, empty, without "=", for the property asked
// for or another one, long, or any bytes.
class fuzz_host : public vorn_host::host_link {
public:
  explicit fuzz_host(FuzzedDataProvider &in) : in_(in) {}
  std::optional<std::string> lastTextGet; // the answer to the last "TG"

  std::optional<std::string> answer(const std::string &command) override {
    std::optional<std::string> chosen = choose(command);
    if (command.compare(0, 3, "TG ") == 0)
      lastTextGet = chosen;
    return chosen;
  }

private:
  std::optional<std::string> choose(const std::string &command) {
    if (command.compare(0, 3, "XI ") == 0 && in_.ConsumeBool()) {
      std::string ids;
      for (int n = in_.ConsumeIntegralInRange(0, 5); n > 0; --n)
        ids += pickText(in_, {"alm_1", "alm_2", "", "%1", "11", "alm_x'y"}, 20) + (n > 1 ? "," : "");
      return ids;
    }
    const std::string property = command.compare(0, 3, "TG ") == 0 ? askedProperty(command) : "text";
    switch (in_.ConsumeIntegralInRange(0, 8)) {
    case 0:
      return std::nullopt;
    case 1:
      return std::string();
    case 2: // no "="
      return pickText(in_, {"abc", "%1%2%3", "text", "value"}, 40);
    case 3:
      return property + "=" +
             pickText(in_, {"abc", "", "1", "-1", "6", "0", "5", "2147483648", "a=b", "%1"}, 40);
    case 4:
      return pickText(in_, {"other", "Text", "text ", "", "%3%3%3"}, 20) + "=" +
             pickText(in_, {"abc", "7"}, 40);
    case 5: // longer than any inline buffer, with every kind of separator inside
      return property + "=" + std::string(in_.ConsumeIntegralInRange<std::size_t>(64, 70000), '.') + "=,\n%1";
    case 6: { // another property named by many placeholders, which the diagnostic echoes
      std::string name;
      for (std::size_t n = in_.ConsumeIntegralInRange<std::size_t>(1, 30000); n > 0; --n)
        name += "%3";
      return name + "=" + property;
    }
    default:
      return std::string(in_.ConsumeRandomLengthString(200).c_str());
    }
  }

  FuzzedDataProvider &in_;
};

void expectNoBreach(fuzz_host &host) {
  if (!host.breaches().empty())
    fail("ownership ledger: " + host.breaches().front());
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
  const std::string panel = pickText(in, {"1", "2", "01", "+1", "", "1 "}, 12);
  const std::string id = pickText(in, {"1", "2", "11", "21", "22", "ActionAll", "AckAll", "011", "-1"}, 12);
  const std::string event =
      pickText(in, {"alarm=3", "alarm=ack", "alarm=", "alarm=4", "x=7", "7", "", "a.b=c"}, 60);
  host.clearTranscript();
  host.lastTextGet.reset();
  if (in.ConsumeIntegralInRange(0, 7) == 0) { // a record with any of its pointers null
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
  fuzz_host host(in);
  const bool alarms = in.ConsumeBool();
  const bool withHost = in.ConsumeIntegralInRange(0, 15) != 0;
  const std::string path = pickText(in, {"", "D", "dir/", "%1'"}, 40);
  vorn_client_callback *hostSide = withHost ? &host : nullptr;
  vorn_client_callback *component =
      alarms ? new alarmed_vantrel(hostSide, path.c_str()) : load_vorn_client_script(hostSide, path.c_str());
  check(component != nullptr, "the export created nothing");
  host.attach(component);
  expectNoBreach(host);
  if (withHost) {
    const std::string file = path.empty() ? "p1.vorn_ui" : path + "/p1.vorn_ui";
    check(host.commands() == std::vector<std::string>{"PS '1' '" + file + "'"}, "creation shows panel 1");
  }

  parent_model parent;
  for (int step = 0; step < 256 && in.remaining_bytes() > 0; ++step) {
    host.clearTranscript();
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
      controlEvent(in, host, withHost && !alarms);
      break;
    case 1: {
      const bool none = in.ConsumeIntegralInRange(0, 7) == 0;
      const std::string text =
          pickText(in,
                   {"myParam=abc", "return=myParam", "return=all", "return", "instance=x", "_events=1",
                    "_commands", "myParam", "myParam.a.b=c=d", "", "=", "."},
                   80);
      const std::optional<std::string> reply = host.parentRequest(none ? nullptr : text.c_str());
      check(reply == parent.reply(none ? nullptr : text.c_str()), "a parent request's reply");
      break;
    }
    case 2: {
      const int id = in.ConsumeIntegral<int>();
      host.numberedEvent(id);
      check(!withHost || host.commands() == std::vector<std::string>{"ET " + std::to_string(id)},
            "a numbered event's ET");
      break;
    }
    case 3: { // the datum's full width: the component reads it as an int
      void *datum = arbitrary(in);
      host.raw(datum, vorn_msg_numbered_event);
      const int id = static_cast<int>(reinterpret_cast<intptr_t>(datum));
      check(!withHost || host.commands() == std::vector<std::string>{"ET " + std::to_string(id)},
            "a wide numbered event's ET");
      break;
    }
    case 4: { // types whose datum the component never opens
      static const int opaque[] = {vorn_msg_event1, vorn_msg_event6, vorn_msg_event7, vorn_msg_command};
      check(host.raw(arbitrary(in), opaque[in.ConsumeIntegralInRange(0, 3)]) == nullptr,
            "an opaque type's result");
      check(host.commands().empty(), "an opaque type sent a command");
      break;
    }
    case 5:
      check(host.raw(nullptr, vorn_msg_release) == nullptr, "handing back null");
      break;
    default: { // a type outside the protocol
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
    host.attach(nullptr);
    vorn_client_delete(component);
  }
  expectNoBreach(host);
  return 0;
}
