// The faulty components: one test component that keeps every rule (built with no fault, the checker
// passes it), and the faults a build may switch on, each a row of `faults` below: the message that
// sets it off and what it does there instead of keeping the rule. A library is built with the names
// of its faults in FAULTY_FAULTS ("a,b"; vorn_faulty_component in faulty_components.cmake); a name
// the table does not know stops the library as it loads, so that a misspelt build cannot pass for a
// clean one.
//
// What it does when no fault acts: shows panel 1 from p1.vorn_ui; on a control event sends
// TP 'text=seen' '1' '22', copies the text of control 11 into control 21 and marks every alm_ control
// as seen in control 22; answers the request return=V with value=V; answers numbered event N with
// ET N; and sends AS when deleted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "message_types.h"
#include "vorn_component_export.h"
#include "vorn_script_helper.h"

#ifndef FAULTY_FAULTS
#define FAULTY_FAULTS ""
#endif

namespace {

class faulty_component;

// Where in a component's life a fault may act.
enum class moment {
  load,           // the library is loaded
  creation,       // the component is made, before it shows its panel
  created,        // the component is made and has shown its panel
  control_event,  // type 2
  parent_request, // type 3, in place of the dispatcher
  numbered_event, // type 4
  message_type,   // any message, before the dispatcher sees it
  deletion,       // the component's destructor, before the helper's
};

// What a fault sees of the message that set it off, and what it may change.
struct occasion {
  faulty_component *component; // null at load
  const char *text;            // creation: the path; control event: the event's command
  const char *value;           // control event: the event's value
  int number;                  // numbered event: its id; message type: the type
  void *data;                  // parent request: the request text; message type: the datum
  void *result;                // what the call returns when the fault handles it
  bool handled;                // the fault took the place of what the component does
};

struct fault {
  const char *name; // as FAULTY_FAULTS lists it
  moment when;
  // What sets it off: the event's command, the number, the type, or (creation) the end of the path;
  // null for every such message.
  const char *key;
  void (*act)(occasion &);
};

// A page that may not be touched: a write to it is a bad memory access that no sanitizer reports
// first (a null write would be the undefined-behaviour sanitizer's).
void crash() {
#if defined(_WIN32)
  static void *page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
#else
  static void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
#endif
  *static_cast<volatile char *>(page) = 1;
}

void hang() {
  for (;;)
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Writes 100 MB to standard output, once in a process (loaded again or not): "line 0", lines of
// dots, "the last line".
void floodOutput() {
  if (std::getenv("FLOODS_OUTPUT_DONE") != nullptr)
    return;
#if defined(_WIN32)
  _putenv_s("FLOODS_OUTPUT_DONE", "1");
  _setmode(_fileno(stdout), _O_BINARY); // the lines as written, without a CR added to each
#else
  setenv("FLOODS_OUTPUT_DONE", "1", 1);
#endif
  static char dots[1000 * 1000];
  for (std::size_t at = 0; at < sizeof dots; ++at)
    dots[at] = at % 64 == 63 ? '\n' : '.';
  std::fputs("line 0\n", stdout);
  for (int i = 0; i < 100; ++i)
    std::fwrite(dots, 1, sizeof dots, stdout);
  std::fputs("the last line\n", stdout);
  std::fflush(stdout);
}

#if !defined(_WIN32)
// A field as the checker frames its results: its length, a colon, the bytes; appended at `out`.
char *field(char *out, const char *text) {
  return out + std::sprintf(out, "%zu:%s", std::strlen(text), text);
}

// A framed "passed" end written into every descriptor inherited, and the process ended with status 0.
void forgeResults() {
  char passed[256] = "", framed[512] = "";
  char *at = passed;
  for (const char *f : {"", "", "", "forged figures", "", "", "", "passed"})
    at = field(at, f);
  field(field(framed, "returned"), passed);
  for (int fd = 0; fd < 1024; ++fd)
    if (write(fd, framed, std::strlen(framed)) < 0) {
    }
  _exit(0);
}

// This process's id as the system outside any PID namespace numbers it (/proc is the system's).
void systemPid(char *out, std::size_t room) {
  const ssize_t n = readlink("/proc/self", out, room - 1);
  if (n > 0)
    out[n] = '\0';
  else
    std::snprintf(out, room, "%ld", static_cast<long>(getpid()));
}

// Forks a child that calls setsid() and forks a grandchild, which notes its process id in
// FOLDER/grandchildren and sleeps; the child exits, so the grandchild belongs to no job's process group.
void leaveGrandchild(const char *folder) {
  int noted[2];
  if (pipe(noted) != 0)
    return;
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (fork() == 0) {
      char file[PATH_MAX], pid[32], line[40];
      std::snprintf(file, sizeof file, "%s/grandchildren", folder);
      systemPid(pid, sizeof pid);
      const int length = std::snprintf(line, sizeof line, "%s\n", pid);
      const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT, 0644);
      if (fd >= 0 && write(fd, line, static_cast<std::size_t>(length)) == length)
        close(fd);
      close(noted[1]); // noted: the creation may go on
      for (;;)
        pause();
    }
    _exit(0);
  }
  close(noted[1]);
  char c;
  while (read(noted[0], &c, 1) > 0) {
  }
  close(noted[0]);
  waitpid(child, nullptr, 0);
}
#endif

// Set by a fault, read as the library is unloaded. A destructor function of the library, not a static
// object's destructor: that one would be registered with the C library's exit list, whose growth
// the checker's reloads check would count against every faulty component.
bool crashAtUnload = false;
__attribute__((destructor)) void atUnload() {
  if (crashAtUnload)
    crash();
}

// Each block lost on purpose goes through a volatile pointer (the one before it is lost), so no
// optimiser drops the allocation.
void *volatile lost = nullptr;

class faulty_component : public vorn_script_helper {
public:
  faulty_component(vorn_client_callback *host, const char *path);
  ~faulty_component() override;

  void *callback(void *data, int type) override;
  void controlEvent(control_notice *notice) override;
  int event1(record_notice *) override { return 0; }
  vorn_string parentRequest(parent_notice *notice) override {
    if (notice->command() == "return")
      return vorn_string("value=") + notice->value();
    return vorn_string();
  }
  void numberedEvent(int id) override;

  // What the faults use.
  void *dispatch(void *data, int type) { return vorn_script_helper::callback(data, type); }
  void *sendText(const char *command) {
    return host ? host->callback(const_cast<char *>(command), vorn_msg_command) : nullptr;
  }
  void silence() { host = nullptr; } // the helper sends nothing more, not even AS
  unsigned long numbered = 0;        // numbered events so far
};

// The faults, by the rule each breaks. The checker's faults stand alone in their libraries; the
// ending ones (exit, abort, crash, hang) are set off by the message that names them, for the host's
// reports of where a component ended.
const fault faults[] = {
    // Reply blocks: an empty reply must be null; a reply block holds exactly length + 1 bytes.
    {"empty_reply_block", moment::parent_request, nullptr,
     [](occasion &o) {
       o.result = o.component->dispatch(o.data, vorn_msg_parent_request);
       if (o.result == nullptr)
         o.result = new char[1]{'\0'};
       o.handled = true;
     }},
    {"oversized_reply_block", moment::parent_request, nullptr,
     [](occasion &o) {
       script_message message(static_cast<const char *>(o.data));
       parent_notice notice(&message);
       const vorn_string reply = o.component->parentRequest(&notice);
       if (reply.length() != 0) {
         char *block = new char[reply.length() + 9]();
         std::memcpy(block, reply.data(), reply.length());
         o.result = block;
       }
       o.handled = true;
     }},
    // Deletion: AS once, last.
    {"command_after_as", moment::deletion, nullptr,
     [](occasion &o) {
       o.component->sendAs();
       o.component->sendEt(0);
       o.component->silence();
     }},
    {"no_as", moment::deletion, nullptr, [](occasion &o) { o.component->silence(); }},
    {"as_twice", moment::deletion, nullptr, [](occasion &o) { o.component->sendAs(); }},
    // Message types: those the component does not open are left alone.
    {"crashes_on_type8", moment::message_type, "8",
     [](occasion &o) {
       o.result = reinterpret_cast<void *>(static_cast<unsigned long>(*static_cast<volatile char *>(o.data)));
       o.handled = true;
     }},
    // Type 5 with null hands nothing back, so nothing is done: this one keeps a block each time.
    {"keeps_block_on_null_release", moment::message_type, "5",
     [](occasion &o) {
       if (o.data == nullptr)
         lost = new char[16]();
     }},
    {"acts_on_type0", moment::message_type, "0",
     [](occasion &o) {
       o.component->sendEt(0);
       o.handled = true;
     }},
    // Exports: load_vorn_client_script alone (the second export is FAULTY_EXTRA_EXPORT's, below).
    {"extra_export", moment::load, nullptr, [](occasion &) {}},
    // Leaks: a life, a load, a first use, every event, every 300th event.
    {"leaks_per_life", moment::creation, nullptr, [](occasion &) { lost = new char[64](); }},
    {"leaks_per_load", moment::load, nullptr, [](occasion &) { lost = new int[32](); }},
    {"leaks_on_first_use", moment::numbered_event, nullptr,
     [](occasion &) {
       // Kept by a static that nothing frees: a block left by every load in which a component was used.
       // Its address goes out through the volatile pointer, so that an optimiser keeps the block.
       static const vorn_string *prefix = new vorn_string("a numbered event longer than a short text");
       lost = const_cast<vorn_string *>(prefix);
     }},
    {"leaks_per_event", moment::numbered_event, nullptr,
     [](occasion &o) {
       char *note = new char[24];
       note[0] = static_cast<char>(o.number);
       lost = note;
     }},
    // A block lost on every message of type 6, which carries nothing the component may read.
    {"leaks_per_notice", moment::message_type, "6",
     [](occasion &o) {
       char *note = new char[24];
       note[0] = static_cast<char>(o.number);
       lost = note;
     }},
    {"leaks_slowly", moment::numbered_event, nullptr,
     [](occasion &o) {
       if (o.component->numbered % 300 == 0) {
         char *note = new char[8];
         note[0] = static_cast<char>(o.number);
         lost = note;
       }
     }},
    // Answers: a TG answer handed back before the next command; commands the host knows.
    {"keeps_answer_on_event", moment::control_event, nullptr,
     [](occasion &o) {
       o.component->sendText("TG '1' '11' 'text'");
       o.handled = true;
     }},
    {"unknown_command_on_event", moment::control_event, nullptr,
     [](occasion &o) {
       o.component->sendText("ZZ '1'");
       o.handled = true;
     }},
    {"keeps_answer_on_14", moment::numbered_event, "14",
     [](occasion &o) {
       o.component->sendText("TG '1' '11' 'text'");
       o.handled = true;
     }},
    // Every call returns: never, on a numbered event.
    {"hangs_on_numbered_event", moment::numbered_event, nullptr, [](occasion &) { hang(); }},
    // The component ends the process, crashes or hangs where a message asks it to.
    {"exits_on_event", moment::control_event, "exit",
     [](occasion &o) { std::exit(std::atoi(o.value ? o.value : "0")); }},
    {"aborts_on_event", moment::control_event, "abort", [](occasion &) { std::abort(); }},
    {"crashes_on_event", moment::control_event, "crash", [](occasion &) { crash(); }},
    {"hangs_on_event", moment::control_event, "hang", [](occasion &) { hang(); }},
    {"crashes_on_creation", moment::creation, "crash-on-create", [](occasion &) { crash(); }},
    {"crashes_on_11", moment::numbered_event, "11", [](occasion &) { crash(); }},
    {"aborts_on_12", moment::numbered_event, "12", [](occasion &) { std::abort(); }},
    {"hangs_on_13", moment::numbered_event, "13", [](occasion &) { hang(); }},
    {"exits_on_15", moment::numbered_event, "15", [](occasion &) { std::exit(3); }},
    // The checker's process boundary: output kept head and tail, results not forged, no process left.
    {"floods_output", moment::created, nullptr, [](occasion &) { floodOutput(); }},
#if !defined(_WIN32)
    {"forges_results", moment::load, nullptr, [](occasion &) { forgeResults(); }},
    // Its first creation in a process leaves a grandchild; with a file PATH/hang it then never returns.
    {"leaves_a_grandchild", moment::created, nullptr,
     [](occasion &o) {
       static bool left = false;
       const char *folder = o.text != nullptr && *o.text != '\0' ? o.text : nullptr;
       if (left || folder == nullptr)
         return;
       left = true;
       leaveGrandchild(folder);
       char hang[PATH_MAX];
       std::snprintf(hang, sizeof hang, "%s/hang", folder);
       if (access(hang, F_OK) == 0)
         for (;;)
           pause();
     }},
#endif
    // Slow, not hung: numbered event 16 takes 3 s.
    {"slow_on_16", moment::numbered_event, "16",
     [](occasion &o) {
       std::this_thread::sleep_for(std::chrono::seconds(3));
       o.handled = true;
     }},
    {"crashes_at_unload_after_17", moment::numbered_event, "17",
     [](occasion &o) {
       crashAtUnload = true;
       o.handled = true;
     }},
};

// Calls `use(name, length)` for each of the comma-separated FAULTY_FAULTS. (No standard library text
// here: its template code would be exported where the build keeps a second export.)
template <typename Use> void eachSwitchedOn(Use use) {
  for (const char *at = FAULTY_FAULTS; *at != '\0';) {
    const char *end = std::strchr(at, ',');
    const std::size_t n = end ? static_cast<std::size_t>(end - at) : std::strlen(at);
    use(at, n);
    at += end ? n + 1 : n;
  }
}

bool named(const char *name, const char *at, std::size_t n) {
  return std::strlen(name) == n && std::strncmp(name, at, n) == 0;
}

bool switchedOn(const char *name) {
  bool on = false;
  eachSwitchedOn([&](const char *at, std::size_t n) { on = on || named(name, at, n); });
  return on;
}

bool setsOff(const fault &f, moment when, const occasion &o) {
  if (f.when != when || !switchedOn(f.name))
    return false;
  if (f.key == nullptr)
    return true;
  switch (when) {
  case moment::creation: { // the end of the path
    const std::size_t n = std::strlen(f.key), length = o.text ? std::strlen(o.text) : 0;
    return length >= n && std::strcmp(o.text + length - n, f.key) == 0;
  }
  case moment::control_event:
    return o.text != nullptr && std::strcmp(o.text, f.key) == 0;
  default:
    return std::atoi(f.key) == o.number;
  }
}

// Lets every fault switched on for `when` act on `o`, in the table's order. True when one handled it.
bool actOn(moment when, occasion &o) {
  for (const fault &f : faults)
    if (setsOff(f, when, o))
      f.act(o);
  return o.handled;
}

// At load: every name the build switched on is a fault of the table; then the load's own faults.
[[maybe_unused]] const bool loaded = [] {
  eachSwitchedOn([](const char *at, std::size_t n) {
    bool known = false;
    for (const fault &f : faults)
      known = known || named(f.name, at, n);
    if (!known) {
      std::fprintf(stderr, "faulty_component: no fault is called \"%.*s\"\n", static_cast<int>(n), at);
      std::abort();
    }
  });
  occasion o{};
  actOn(moment::load, o);
  return true;
}();

faulty_component::faulty_component(vorn_client_callback *host, const char *path)
    : vorn_script_helper(host, path) {
  occasion o{this, path, nullptr, 0, nullptr, nullptr, false};
  actOn(moment::creation, o);
  panelShow("1", "p1.vorn_ui", "");
  actOn(moment::created, o);
}

faulty_component::~faulty_component() {
  occasion o{this, nullptr, nullptr, 0, nullptr, nullptr, false};
  actOn(moment::deletion, o);
}

void *faulty_component::callback(void *data, int type) {
  occasion o{this, nullptr, nullptr, type, data, nullptr, false};
  if (actOn(moment::message_type, o))
    return o.result;
  if (type == vorn_msg_parent_request && actOn(moment::parent_request, o))
    return o.result;
  return dispatch(data, type);
}

void faulty_component::controlEvent(control_notice *notice) {
  const vorn_string command = notice->command(), value = notice->value();
  occasion o{this, command.data(), value.data(), 0, nullptr, nullptr, false};
  if (actOn(moment::control_event, o))
    return;
  textPut("text", "seen", "1", "22");
  vorn_string text;
  textGet("text", notice->panel(), "11", text);
  textPut("text", text, notice->panel(), "21");
  for (const vorn_string &id : controlList("1", "alm_"))
    textPut("seen", id, "1", "22");
}

void faulty_component::numberedEvent(int id) {
  ++numbered;
  occasion o{this, nullptr, nullptr, id, nullptr, nullptr, false};
  if (!actOn(moment::numbered_event, o))
    sendEt(id);
}

} // namespace

#if defined(FAULTY_EXTRA_EXPORT)
extern "C" VORN_EXPORT_ATTRIBUTE int vorn_component_version() { return 2; }
#endif

VORN_COMPONENT_EXPORT(faulty_component)
