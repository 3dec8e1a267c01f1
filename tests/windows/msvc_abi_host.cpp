// A panel host built the way production hosts are: by a compiler in MSVC mode, with the MSVC C++ ABI.
// It loads the component DLL named on its command line, drives one short life through the project's
// own interface headers and checks every command text it receives and the reply it gets.
//
// Built with clang --target=i686-pc-windows-msvc, no C runtime and no C++ library: only kernel32,
// declared here. Exit code 0 when every check holds, 1 when one fails, 2 when the DLL cannot be used.
#include "control_record.h"
#include "message_types.h"
#include "script_message.h"
#include "vorn_client_export.h"

// kernel32, as the Windows SDK declares it.
extern "C" {
__declspec(dllimport) void *__stdcall LoadLibraryA(const char *file);
__declspec(dllimport) void *__stdcall GetProcAddress(void *module, const char *name);
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *bytes, unsigned long count,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) const char *__stdcall GetCommandLineA();
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
}

// What the compiler's code refers to without a C runtime. Nothing here allocates: the host object
// lives on the stack and the component frees itself.
extern "C" int __cdecl _purecall() { ExitProcess(3); }
void operator delete(void *) noexcept {}
void operator delete(void *, decltype(sizeof 0)) noexcept {}

namespace {

unsigned length(const char *s) {
  unsigned n = 0;
  while (s[n] != '\0')
    ++n;
  return n;
}

bool equal(const char *a, const char *b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0')
      return true;
  return false;
}

void write(const char *text) {
  unsigned long written = 0;
  WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text, length(text), &written, nullptr);
}

int failures = 0;

void check(bool ok, const char *what, const char *expected, const char *actual) {
  write(ok ? "ok    " : "FAIL  ");
  write(what);
  if (!ok) {
    write(": expected \"");
    write(expected);
    write("\", got \"");
    write(actual ? actual : "(null)");
    write("\"");
    ++failures;
  }
  write("\n");
}

// The host side of the interface: keeps the command texts it receives and answers "PS" and one "TG".
class recording_host : public vorn_client_callback {
public:
  enum { max_commands = 16, max_text = 128 };

  ~recording_host() override {}

  void *callback(void *data, int type) override {
    if (type == vorn_msg_release) {
      if (data == tg_answer_ && data != nullptr)
        tg_answer_ = nullptr;
      else
        ++bad_releases;
      return nullptr;
    }
    if (type != vorn_msg_command || data == nullptr || count == max_commands) {
      ++bad_messages;
      return nullptr;
    }
    const char *command = static_cast<const char *>(data);
    char *kept = commands[count++];
    unsigned i = 0;
    for (; command[i] != '\0' && i + 1 < max_text; ++i)
      kept[i] = command[i];
    kept[i] = '\0';
    if (command[0] == 'P' && command[1] == 'S')
      return accepted_;
    if (equal(command, "TG '1' '11' 'text'")) {
      tg_answer_ = tg_text_;
      return tg_answer_;
    }
    return nullptr;
  }

  // The command texts received since the last call, one at a time.
  const char *next() { return read < count ? commands[read++] : nullptr; }
  bool allRead() const { return read == count; }
  bool tgOutstanding() const { return tg_answer_ != nullptr; }

  int bad_releases = 0;
  int bad_messages = 0;

private:
  char commands[max_commands][max_text];
  int count = 0;
  int read = 0;
  char accepted_[3] = {'o', 'k', '\0'};
  char tg_text_[9] = {'t', 'e', 'x', 't', '=', 'a', 'b', 'c', '\0'};
  char *tg_answer_ = nullptr; // the "TG" answer until it comes back with type 5
};

void expectCommand(recording_host &host, const char *what, const char *expected) {
  const char *actual = host.next();
  check(actual != nullptr && equal(actual, expected), what, expected, actual);
}

// A control event as a host delivers it: the event text parsed into the shared record. This host has
// no C runtime to run the record's own parser, so it fills the fields by hand.
void *controlEvent(vorn_client_callback *component, const char *panel, const char *id, const char *command,
                   const char *value) {
  alignas(script_message) unsigned char storage[sizeof(script_message)];
  script_message *message = reinterpret_cast<script_message *>(storage);
  message->command = command;
  for (const char *&part : message->sub)
    part = "";
  message->value = value;
  message->subCount = 0;
  message->hasValue = value[0] != '\0';
  message->buffer = nullptr;
  control_record record;
  record.reserved[0] = record.reserved[1] = nullptr;
  record.panel = panel;
  record.id = id;
  record.message = message;
  return component->callback(&record, vorn_msg_control);
}

// The DLL path: the command line after the program name, without surrounding quotes.
const char *argument(const char *line) {
  if (*line == '"') {
    for (++line; *line != '\0' && *line != '"'; ++line) {
    }
    if (*line == '"')
      ++line;
  } else {
    for (; *line != '\0' && *line != ' '; ++line) {
    }
  }
  while (*line == ' ')
    ++line;
  return line;
}

int run() {
  static char path[512];
  const char *given = argument(GetCommandLineA());
  unsigned n = 0;
  for (const char *p = given; *p != '\0' && n + 1 < sizeof path; ++p)
    if (*p != '"')
      path[n++] = *p;
  path[n] = '\0';

  void *library = LoadLibraryA(path);
  if (library == nullptr) {
    write("cannot load the component library\n");
    return 2;
  }
  vorn_client_load_function *load =
      reinterpret_cast<vorn_client_load_function *>(GetProcAddress(library, vorn_client_export_name));
  if (load == nullptr) {
    write("the library has no export ");
    write(vorn_client_export_name);
    write("\n");
    return 2;
  }

  recording_host host;
  vorn_client_callback *component = load(&host, "panels");
  check(component != nullptr, "the export creates the component", "an object", nullptr);
  if (component == nullptr)
    return 1;
  expectCommand(host, "creation shows panel 1", "PS '1' 'panels/p1.vorn_ui'");

  void *result = controlEvent(component, "1", "1", "click", "");
  check(result == nullptr, "a control event answers null", "(null)", "a pointer");
  expectCommand(host, "control 1 greets the child", "TP 'text=Hello from Parent' '1' '11'");
  controlEvent(component, "1", "11", "changed", "7");
  expectCommand(host, "the child's event value reaches control 21", "TP 'text=7' '1' '21'");
  controlEvent(component, "1", "2", "click", "");
  expectCommand(host, "control 2 reads the child's text", "TG '1' '11' 'text'");
  expectCommand(host, "and copies it into control 22", "TP 'text=abc' '1' '22'");
  check(!host.tgOutstanding(), "the TG answer came back with type 5", "handed back", "outstanding");

  component->callback(reinterpret_cast<void *>(5), vorn_msg_numbered_event);
  expectCommand(host, "numbered event 5", "ET 5");

  void *none = component->callback(const_cast<char *>("myParam=abc"), vorn_msg_parent_request);
  check(none == nullptr, "setting myParam replies null", "(null)", static_cast<const char *>(none));
  void *reply = component->callback(const_cast<char *>("return=myParam"), vorn_msg_parent_request);
  const char *text = static_cast<const char *>(reply);
  check(text != nullptr && equal(text, "myParam=abc"), "the parent request's reply", "myParam=abc", text);
  if (reply != nullptr)
    component->callback(reply, vorn_msg_release); // the component frees its own block

  vorn_client_delete(component);
  expectCommand(host, "deletion says goodbye", "AS");
  check(host.allRead(), "AS is the last command", "nothing after AS", host.next());
  check(host.bad_releases == 0 && host.bad_messages == 0, "only commands and TG releases reached the host",
        "none other", "another message");
  return failures == 0 ? 0 : 1;
}

} // namespace

extern "C" void __cdecl host_main() { ExitProcess(static_cast<unsigned>(run())); }
