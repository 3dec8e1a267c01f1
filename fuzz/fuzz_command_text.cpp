// Fuzz target: any bytes as a command text a component sends (up to its NUL, as the host receives
// it). A text the host's parser accepts is exactly what the helper's builder makes of the fields it
// read: the parser takes no form the components' own library would not send.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "link/command_text.h"
#include "vorn_script_helper.h"

namespace {

using vorn_host::command_kind;

// A host that keeps the text of each command sent and answers null.
class recording_host : public vorn_client_callback {
public:
  std::string last;
  void *callback(void *data, int type) override {
    if (type == 0 && data != nullptr)
      last = static_cast<const char *>(data);
    return nullptr;
  }
};

// The helper with no handlers of its own, and no path: PS names its file as given.
class builder : public vorn_script_helper {
public:
  explicit builder(vorn_client_callback *host) : vorn_script_helper(host, "") {}
  void controlEvent(control_notice *) override {}
  int event1(record_notice *) override { return 0; }
  vorn_string parentRequest(parent_notice *) override { return vorn_string(); }
  void numberedEvent(int) override {}
};

vorn_string text(std::string_view field) { return vorn_string(std::string(field).c_str()); }

// What the helper sends for the fields of `c`.
std::string built(const vorn_host::host_command &c) {
  recording_host host;
  builder b(&host);
  vorn_string out;
  switch (c.kind) {
  case command_kind::panel_show:
    b.panelShow(text(c.panel), text(c.file), text(c.extra));
    break;
  case command_kind::text_put:
    b.textPut(text(c.property), text(c.value), text(c.panel), text(c.control));
    break;
  case command_kind::text_get:
    b.textGet(text(c.property), text(c.panel), text(c.control), out);
    break;
  case command_kind::control_list:
    b.controlList(text(c.panel), text(c.pattern));
    break;
  case command_kind::send_et:
    b.sendEt(c.number);
    break;
  case command_kind::send_as:
    b.sendAs();
    break;
  }
  return host.last;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const std::string text(input.c_str()); // the NUL-terminated text a component sends
  vorn_host::host_command c;
  std::string error;
  if (!vorn_host::parseCommand(text, c, error)) {
    vorn_fuzz::check(!error.empty(), "a refusal without a reason");
    return 0;
  }
  const std::string rebuilt = built(c);
  // ET's number is read as a decimal, which may have leading zeros the helper never writes: the
  // helper's text must give the same number.
  vorn_host::host_command again;
  if (c.kind == command_kind::send_et && vorn_host::parseCommand(rebuilt, again, error) &&
      again.number == c.number)
    return 0;
  // XI is built by filling "XI '%1' '%2'" with vorn_string::arg, as the command is defined: a panel id
  // holding a placeholder ("%0") takes the pattern in, so its text cannot come back unchanged.
  if (c.kind == command_kind::control_list && c.panel.find('%') != std::string_view::npos)
    return 0;
  if (rebuilt != text)
    vorn_fuzz::fail("the parser accepted \"" + text + "\", the helper builds \"" + rebuilt +
                    "\" from its fields");
  return 0;
}
