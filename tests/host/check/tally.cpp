// A tally, the checker's test component: a panel of its own (tally.vorn_ui: buttons "add" and
// "clear", a label "total") and requests of its own (add=N, clear, return=total, listed by
// _commands and _events). Built clean it keeps every rule; built with TALLY_FAULT=tally_<fault> it
// breaks exactly one, in the way a component author might.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "message_types.h"
#include "vorn_script_helper.h"

#define tally_clean 0
#define tally_keeps_answer 1        // a TG answer never handed back
#define tally_hands_back_twice 2    // a TG answer handed back twice
#define tally_reads_after_release 3 // a TG answer read after it was handed back
#define tally_as_mid_life 4         // AS sent when "clear" is clicked
#define tally_crash_third_click 5   // a null write on the third click of "add" in a life
#define tally_leaks_per_click 6     // 24 bytes lost on every click
#define tally_oversized_reply 7     // reply blocks of length + 9 bytes
#define tally_reply_freed_twice 8   // every reply block freed twice
#define tally_frees_request 9       // the host's request text freed
#define tally_exits_mid_life 10     // exit(0) on the request "clear"
#define tally_leaks_slowly 11       // 16 bytes lost on every other numbered event
#define tally_throws 12             // an exception out of callback on numbered event 5
#define tally_writes_stdout 13      // a line on standard output for every click: not a fault
#define tally_hangs_at_creation 14  // never returns from its constructor
#define tally_mangled_export 15     // the entry point with C++ linkage
#define tally_malloc_replies 16     // its own reply blocks from malloc, freed with free: not a fault

#ifndef TALLY_FAULT
#define TALLY_FAULT tally_clean
#endif

// The export's declaration gives every definition of its name C linkage: the mangled entry point is
// defined without it, as a component author who never included it would.
#if TALLY_FAULT == tally_mangled_export
#if defined(_WIN32)
#define VORN_EXPORT_ATTRIBUTE __declspec(dllexport)
#else
#define VORN_EXPORT_ATTRIBUTE __attribute__((visibility("default")))
#endif
#else
#include "vorn_component_export.h"
#endif

namespace {

const char *const panel = "1";

vorn_string decimal(int value) { return vorn_string(value, 0, 0, 10); }

// Each block lost on purpose goes through a volatile pointer (the one before it is lost), so no
// optimiser drops the allocation.
void *volatile lost = nullptr;

// Whether the fault makes this component return reply blocks of its own instead of the helper's.
constexpr bool ownReplies = TALLY_FAULT == tally_oversized_reply || TALLY_FAULT == tally_reply_freed_twice ||
                            TALLY_FAULT == tally_malloc_replies;

} // namespace

class Tally : public vorn_script_helper {
public:
  Tally(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
#if TALLY_FAULT == tally_hangs_at_creation
    volatile bool forever = true; // a volatile read each turn: a loop the compiler must keep
    while (forever) {
    }
#endif
    panelShow(panel, "tally.vorn_ui", "");
  }

  void *callback(void *data, int type) override {
#if TALLY_FAULT == tally_throws
    if (type == vorn_msg_numbered_event && reinterpret_cast<std::intptr_t>(data) == 5)
      throw std::runtime_error("tally: numbered event 5");
#endif
#if TALLY_FAULT == tally_frees_request
    if (type == vorn_msg_parent_request && data != nullptr) {
      void *reply = vorn_script_helper::callback(data, type);
      std::free(data);
      return reply;
    }
#endif
    if (ownReplies && type == vorn_msg_parent_request)
      return ownReply(vorn_script_helper::callback(data, type));
    if (ownReplies && type == vorn_msg_release) {
      void *volatile block = data; // kept from the compiler's use-after-free warning
      std::free(block);
#if TALLY_FAULT == tally_reply_freed_twice
      std::free(block);
#endif
      return nullptr;
    }
    return vorn_script_helper::callback(data, type);
  }

  void controlEvent(control_notice *notice) override {
    if (notice->panel() != panel || notice->command() != "click")
      return;
#if TALLY_FAULT == tally_leaks_per_click
    lost = std::malloc(24);
#endif
#if TALLY_FAULT == tally_writes_stdout
    std::printf("tally: click on %s\n", notice->id().data());
    std::fflush(stdout);
#endif
    const vorn_string id = notice->id();
    if (id == "add") {
#if TALLY_FAULT == tally_crash_third_click
      int *volatile nowhere = nullptr;
      if (++clicks == 3)
        *nowhere = 0;
#endif
      count = shownCount() + 1;
      showCount();
    } else if (id == "clear") {
#if TALLY_FAULT == tally_as_mid_life
      if (host != nullptr)
        host->callback(const_cast<char *>("AS"), vorn_msg_command);
#endif
      count = 0;
      showCount();
    }
  }

  vorn_string parentRequest(parent_notice *notice) override {
    const vorn_string command = notice->command();
    const vorn_string value = notice->value();
    if (command == "return" && value == "total")
      return "total=" + decimal(count);
    if (command == "add") {
      int amount = 0;
      if (value.toInt(amount) && amount >= -1000 && amount <= 1000)
        count += amount;
      showCount();
    } else if (command == "clear") {
#if TALLY_FAULT == tally_exits_mid_life
      std::exit(0);
#endif
      count = 0;
      showCount();
    } else if (command == "_commands") {
      vorn_stringlist items;
      items << "add=[number]"
            << "clear="
            << "return=total";
      return items.toString('\n');
    } else if (command == "_events") {
      return "changed=*";
    }
    return vorn_string();
  }

  void numberedEvent(int id) override {
#if TALLY_FAULT == tally_leaks_slowly
    if (++numbered % 2 == 0)
      lost = std::malloc(16);
#endif
    sendEt(id);
  }

  int event1(record_notice *) override { return 0; }

private:
  // The count as the label shows it: TG, by hand where the fault is in the handing back.
  int shownCount() {
    int shown = count;
#if TALLY_FAULT == tally_keeps_answer || TALLY_FAULT == tally_hands_back_twice ||                            \
    TALLY_FAULT == tally_reads_after_release
    if (host == nullptr)
      return shown;
    void *answer = host->callback(const_cast<char *>("TG '1' 'total' 'text'"), vorn_msg_command);
    if (answer == nullptr)
      return shown;
    const char *text = static_cast<const char *>(answer);
    const bool small = std::strlen(text) < 64;
    vorn_string copy(text);
#if TALLY_FAULT != tally_keeps_answer
    host->callback(answer, vorn_msg_release);
#endif
#if TALLY_FAULT == tally_hands_back_twice
    host->callback(answer, vorn_msg_release);
#endif
#if TALLY_FAULT == tally_reads_after_release
    // Freed memory that stays mapped for a short answer: the fault shows without a crash.
    if (small)
      copy = vorn_string(text);
#endif
    (void)small;
    vorn_string name, value;
    copy.split('=', name, value);
    value.toInt(shown);
#else
    vorn_string text;
    textGet("text", panel, "total", text);
    text.toInt(shown);
#endif
    return shown >= -1000000 && shown <= 1000000 ? shown : count;
  }

  void showCount() { textPut("text", decimal(count), panel, "total"); }

  // The helper's reply, copied into a block of this component's own.
  void *ownReply(void *helperBlock) {
    if (helperBlock == nullptr)
      return nullptr;
    const std::size_t length = std::strlen(static_cast<const char *>(helperBlock));
    const std::size_t size = length + 1 + (TALLY_FAULT == tally_oversized_reply ? 8 : 0);
    char *block = static_cast<char *>(std::malloc(size));
    if (block != nullptr) {
      std::memset(block, 0, size);
      std::memcpy(block, helperBlock, length);
    }
    vorn_script_helper::callback(helperBlock, vorn_msg_release);
    return block;
  }

  int count = 0;
  int clicks = 0;
  unsigned long numbered = 0;
};

#if TALLY_FAULT == tally_mangled_export
// The entry point without extern "C": exported under its C++ name, which no host looks up.
VORN_EXPORT_ATTRIBUTE vorn_client_callback *load_vorn_client_script(vorn_client_callback *host,
                                                                    const char *path) {
  return new Tally(host, path ? path : "");
}
#else
VORN_COMPONENT_EXPORT(Tally)
#endif
