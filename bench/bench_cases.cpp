#include "bench_cases.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "allocation_counter.h"
#include "control_record.h"
#include "fixed_host.h"
#include "link/component_library.h"
#include "message_types.h"
#include "script_message.h"
#include "vantrel.h" // for sizeof(Vantrel) in the creation baseline

namespace vorn_bench {

namespace {

// The component's path. The host never reads it here; it is short and fixed so that the panel
// command's length does not depend on where the project is checked out.
const char component_path[] = "/opt/panels";
const int numbered_id = 5;

// Makes the optimiser treat `p`, and what it points at, as used.
inline void keep(const void *p) { asm volatile("" : : "g"(p) : "memory"); }

// A text of `n` bytes the parser must scan to the end: one dotted part, "=" just before the end.
std::string parseText(std::size_t n) {
  std::string text(n, 'x');
  text[3] = '.';
  text[n - 2] = '=';
  return text;
}

// 40 dotted parts, then a value: the scan ends at the 32nd dot.
const char dotted_part[] = "part.";
const int dotted_parts = 40;
const std::size_t dotted_length = dotted_parts * (sizeof dotted_part - 1) + 2;
std::string dottedText() {
  std::string text;
  for (int i = 0; i < dotted_parts; ++i)
    text += dotted_part;
  return text + "=v";
}

// The least formatting: pieces copied one after the other into a stack buffer. The writer holds
// only pointers, which stay in registers (a length kept beside the buffer would be reloaded after
// every copy, and stall behind the copy's stores).
class text_writer {
public:
  explicit text_writer(char (&buffer)[128])
      : start_(buffer), at_(buffer), last_(buffer + sizeof buffer - 1) {}
  text_writer &add(const char *piece) {
    const std::size_t n = std::strlen(piece);
    if (n > static_cast<std::size_t>(last_ - at_))
      return *this; // never with the texts here; a piece that does not fit is left out
    std::memcpy(at_, piece, n);
    at_ += n;
    return *this;
  }
  char *text() {
    *at_ = '\0';
    return start_;
  }

private:
  char *start_;
  char *at_;
  char *last_; // where the NUL goes when the buffer is full
};

} // namespace

struct bench_context {
  fixed_host hostObject;
  vorn_client_callback *host = &hostObject;
  vorn_host::component_library library;
  vorn_host::component_handle component; // deleted before the library closes

  // The host's records: event texts parsed as the host parses them, and the control records.
  script_message click{"click"};
  script_message change{"change=7"};
  control_record greet{{nullptr, nullptr}, "1", "1", &click};
  control_record copy{{nullptr, nullptr}, "1", "2", &click};
  control_record child{{nullptr, nullptr}, "1", "11", &change};
  char returnRequest[15] = "return=myParam";
  const char *myParam = "abc"; // the component's parameter, set when the context is made

  std::string parseTexts[5] = {parseText(8), parseText(64), parseText(1024), parseText(65536), dottedText()};
};

context_ptr makeContext(bool withComponent) {
  context_ptr context(new bench_context);
  if (!withComponent)
    return context;
  if (!context->library.open(VANTREL_LIBRARY)) {
    std::fprintf(stderr, "%s\n", context->library.error().c_str());
    return nullptr;
  }
  context->component = context->library.create(context->host, component_path);
  if (context->component == nullptr) {
    std::fprintf(stderr, "%s: the export created no component\n", VANTREL_LIBRARY);
    return nullptr;
  }
  std::string set = std::string("myParam=") + context->myParam;
  context->component->callback(&set[0], vorn_msg_parent_request);
  return context;
}

void destroyContext(bench_context *context) { delete context; }

namespace {

// Parsing: the record against one copy and one scan for "." and "=" to the end of the text.
template <int Text> void parseRecord(bench_context &c) {
  script_message message(c.parseTexts[Text].c_str());
  keep(&message);
}

void copyAndScan(const char *text) {
  const std::size_t n = std::strlen(text);
  char *copy = static_cast<char *>(std::malloc(n + 1));
  std::memcpy(copy, text, n + 1);
  std::size_t separators = 0;
  for (const char *p = copy + std::strcspn(copy, ".="); *p != '\0'; p += 1 + std::strcspn(p + 1, ".="))
    ++separators;
  keep(&separators);
  keep(copy);
  std::free(copy);
}

template <int Text> void parseBaseline(bench_context &c) { copyAndScan(c.parseTexts[Text].c_str()); }

// Events through the component's dispatcher.
void controlEvent(bench_context &c, control_record &record) {
  c.component->callback(&record, vorn_msg_control);
}
void greetEvent(bench_context &c) { controlEvent(c, c.greet); }
void copyEvent(bench_context &c) { controlEvent(c, c.copy); }
void childEvent(bench_context &c) { controlEvent(c, c.child); }

void numberedEvent(bench_context &c) {
  c.component->callback(reinterpret_cast<void *>(static_cast<intptr_t>(numbered_id)),
                        vorn_msg_numbered_event);
}

void returnRequest(bench_context &c) {
  void *reply = c.component->callback(c.returnRequest, vorn_msg_parent_request);
  c.component->callback(reply, vorn_msg_release); // the host hands the reply back
}

// A reply block as the component allocates one (the library's operator new resolves to this
// program's), made outside the count: only what the component does with it is measured.
char *replyBlock() {
  allocation_pause pause;
  char *block = new char[4];
  std::memcpy(block, "abc", 4);
  return block;
}

void releaseEvent(bench_context &c) { c.component->callback(replyBlock(), vorn_msg_release); }

void createAndDelete(bench_context &c) { c.library.create(c.host, component_path).reset(); }

void loadAndUnload(bench_context &) {
  vorn_host::component_library library;
  if (!library.open(VANTREL_LIBRARY))
    std::abort();
  library.close();
}

// Baselines: the same event's least work, with the same host.
bool fromPanel1Control(const control_record &record, const char *id) {
  return std::strcmp(record.panel, "1") == 0 && std::strcmp(record.id, id) == 0;
}

void putText(bench_context &c, const char *param, const char *value, const char *panel, const char *control) {
  char buffer[128];
  text_writer command(buffer);
  command.add("TP '").add(param).add("=").add(value).add("' '").add(panel).add("' '").add(control).add("'");
  c.host->callback(command.text(), vorn_msg_command);
}

void greetBaseline(bench_context &c) {
  if (fromPanel1Control(c.greet, "1"))
    putText(c, "text", "Hello from Parent", "1", "11");
}

void copyBaseline(bench_context &c) {
  if (!fromPanel1Control(c.copy, "2"))
    return;
  char getBuffer[128];
  text_writer command(getBuffer);
  command.add("TG '").add("1").add("' '").add("11").add("' '").add("text").add("'");
  void *answer = c.host->callback(command.text(), vorn_msg_command);
  char valueBuffer[128];
  text_writer value(valueBuffer); // copied before the answer goes back
  if (answer != nullptr) {
    const char *text = static_cast<const char *>(answer);
    const char *cut = std::strchr(text, '=');
    if (cut != nullptr && cut - text == 4 && std::memcmp(text, "text", 4) == 0)
      value.add(cut + 1);
    c.host->callback(answer, vorn_msg_release);
  }
  putText(c, "text", value.text(), "1", "22");
}

void childBaseline(bench_context &c) {
  if (fromPanel1Control(c.child, "11"))
    putText(c, "text", c.child.message->value, "1", "21");
}

void numberedBaseline(bench_context &c) {
  char command[32] = "ET ";
  char digits[12];
  int n = 0;
  for (unsigned v = numbered_id; v != 0 || n == 0; v /= 10)
    digits[n++] = static_cast<char>('0' + v % 10);
  char *p = command + 3;
  while (n > 0)
    *p++ = digits[--n];
  *p = '\0';
  c.host->callback(command, vorn_msg_command);
}

void returnBaseline(bench_context &c) {
  // The request's one copy and one scan, as a parser makes them.
  const char *request = c.returnRequest;
  const std::size_t n = std::strlen(request);
  char *copy = static_cast<char *>(std::malloc(n + 1));
  std::memcpy(copy, request, n + 1);
  char *commandEnd = copy + std::strcspn(copy, ".=");
  char *p = commandEnd;
  while (*p == '.')
    p += 1 + std::strcspn(p + 1, ".=");
  const char *value = *p == '=' ? p + 1 : "";
  *commandEnd = '\0';
  // The reply block, exactly length + 1 bytes.
  char *block = nullptr;
  if (std::strcmp(copy, "return") == 0 && std::strcmp(value, "myParam") == 0) {
    const std::size_t v = std::strlen(value);
    const std::size_t m = std::strlen(c.myParam);
    block = new char[v + 1 + m + 1];
    std::memcpy(block, value, v);
    block[v] = '=';
    std::memcpy(block + v + 1, c.myParam, m + 1);
  }
  std::free(copy);
  keep(block);
  delete[] block; // handed back
}

void releaseBaseline(bench_context &) {
  char *block = replyBlock();
  keep(block); // else the optimiser may drop the pair of new and delete
  delete[] block;
}

void createBaseline(bench_context &c) {
  void *object = ::operator new(sizeof(Vantrel));
  keep(object);
  char buffer[128];
  text_writer show(buffer);
  show.add("PS '").add("1").add("' '").add(component_path).add("/").add("p1.vorn_ui").add("'");
  c.host->callback(show.text(), vorn_msg_command);
  char as[] = "AS";
  c.host->callback(as, vorn_msg_command);
  ::operator delete(object);
}

} // namespace

const bench_case bench_cases[] = {
    // name, component, baseline, allocations, bytes, needs a component, time ratio target
    {"parse/8B", parseRecord<0>, parseBaseline<0>, 1, 8, false, 0},
    {"parse/64B", parseRecord<1>, parseBaseline<1>, 1, 64, false, 0},
    {"parse/1KiB", parseRecord<2>, parseBaseline<2>, 1, 1024, false, 1.5},
    {"parse/64KiB", parseRecord<3>, parseBaseline<3>, 1, 65536, false, 1.5},
    {"parse/40dots", parseRecord<4>, parseBaseline<4>, 1, dotted_length, false, 0},
    {"event/control_1", greetEvent, greetBaseline, 0, 0, true, 2},
    {"event/control_2", copyEvent, copyBaseline, 0, 0, true, 2},
    {"event/control_11", childEvent, childBaseline, 0, 0, true, 2},
    {"event/numbered", numberedEvent, numberedBaseline, 0, 0, true, 2},
    {"event/parent_return", returnRequest, returnBaseline, 2, 0, true, 2},
    {"event/release", releaseEvent, releaseBaseline, 0, 0, true, 2},
    {"life/create_delete", createAndDelete, createBaseline, 1, 0, true, 0},
    {"life/load_unload", loadAndUnload, nullptr, -1, 0, false, 0},
};
const std::size_t bench_case_count = sizeof bench_cases / sizeof bench_cases[0];

const bench_case *findCase(const char *name) {
  for (const bench_case &c : bench_cases)
    if (std::strcmp(c.name, name) == 0)
      return &c;
  return nullptr;
}

} // namespace vorn_bench
