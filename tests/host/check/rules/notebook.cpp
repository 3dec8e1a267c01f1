// A notebook, the rule engine's test component: three panels (notebook.vorn_ui shown at creation with
// legend.vorn_ui, shelf.vorn_ui shown when "more" is clicked), notes typed into a field and saved,
// requests of its own (count, get=N, limit=N, log), numbered events as ticks. Its habits are legal but
// unusual: notes in a bounded cache (the last `limit`, 24 by default), the last 1000 log lines and the
// last 2500 ticks kept (a plateau reached late), replies from malloc, long texts, standard containers.
// Built with NOTEBOOK_CASE=notebook_<case> it keeps every rule with another habit, or breaks one rule
// in a shape of its own, behind its own control, request, value or state.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "control_record.h"
#include "message_types.h"
#include "vorn_component_export.h"
#include "vorn_script_helper.h"

#define notebook_clean 0
#define notebook_late_oversized_reply 1      // the reply to "count" 8 bytes too long once 3 notes are kept
#define notebook_frees_reply_in_destructor 2 // the last reply block freed again when deleted
#define notebook_frees_event_text 3          // "drop" frees the event's parsed text
#define notebook_reads_request_later 4       // "limit=N" keeps the request text, read at the next tick
#define notebook_reads_record_later 5        // "save" keeps the control's id, read at the next request
#define notebook_keeps_answer_on_shelf 6     // "pin" on the second panel never hands its TG answer back
#define notebook_tokenizes_request 7         // "get=N" cut in place with NULs
#define notebook_writes_answer 8             // the TG answer of "save" upper-cased in place
#define notebook_worker_thread 9             // a tick's ET sent from a thread of its own
#define notebook_static_reply 10             // the reply to "log" in static storage
#define notebook_request_as_reply 11         // the reply to "get" of a missing note is the request text
#define notebook_leaks_on_rejected 12        // a "limit" it rejects leaks the message it made
#define notebook_unbounded_log 13            // every log line kept: growth without a plateau
#define notebook_huge_cache 14               // no fault: a cache of 4000 long notes, filled slowly

#ifndef NOTEBOOK_CASE
#define NOTEBOOK_CASE notebook_clean
#endif

#if NOTEBOOK_CASE == notebook_worker_thread && defined(_WIN32)
#include <windows.h> // a thread without the threads library, which mingw links apart
#elif NOTEBOOK_CASE == notebook_worker_thread
#include <thread>
#endif

namespace {

const char *const mainPanel = "1";
const char *const shelfPanel = "2";
const std::size_t logLines = 1000, keptTicks = 2500;

// What a fault keeps on purpose, out of the optimiser's reach.
const char *volatile keptText = nullptr;
void *volatile lost = nullptr;

char *mallocCopy(const std::string &text, std::size_t extra) {
  char *block = static_cast<char *>(std::malloc(text.size() + 1 + extra));
  if (block != nullptr) {
    std::memset(block, 0, text.size() + 1 + extra);
    std::memcpy(block, text.data(), text.size());
  }
  return block;
}

} // namespace

class Notebook : public vorn_script_helper {
public:
  Notebook(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    panelShow(mainPanel, "notebook.vorn_ui", "");
    panelShow("3", "legend.vorn_ui", "");
  }

  ~Notebook() override {
#if NOTEBOOK_CASE == notebook_frees_reply_in_destructor
    if (lastReply != nullptr)
      std::free(lastReply);
#endif
  }

  // Replies are its own malloc blocks of exactly length + 1 bytes (the helper's copied), freed when
  // handed back; the faults that concern the raw messages are here.
  void *callback(void *data, int type) override {
    if (type == vorn_msg_release) {
      void *volatile block = data;
      std::free(block);
      lastReply = data;
      return nullptr;
    }
#if NOTEBOOK_CASE == notebook_frees_event_text
    if (type == vorn_msg_control && data != nullptr) {
      const control_record *r = static_cast<const control_record *>(data);
      if (std::strcmp(r->id, "drop") == 0 && r->message != nullptr && r->message->buffer != nullptr)
        std::free(r->message->buffer);
    }
#endif
#if NOTEBOOK_CASE == notebook_reads_record_later
    if (type == vorn_msg_control && data != nullptr &&
        std::strcmp(static_cast<const control_record *>(data)->id, "save") == 0)
      keptText = static_cast<const control_record *>(data)->id;
    if (type == vorn_msg_parent_request && keptText != nullptr)
      readCount += std::strlen(keptText);
#endif
#if NOTEBOOK_CASE == notebook_reads_request_later
    if (type == vorn_msg_parent_request && data != nullptr &&
        std::strncmp(static_cast<const char *>(data), "limit=", 6) == 0)
      keptText = static_cast<const char *>(data);
    if (type == vorn_msg_numbered_event && keptText != nullptr)
      readCount += std::strlen(keptText);
#endif
#if NOTEBOOK_CASE == notebook_tokenizes_request
    if (type == vorn_msg_parent_request && data != nullptr) {
      char *text = static_cast<char *>(data);
      if (char *equals = std::strchr(text, '='))
        if (std::strncmp(text, "get", 3) == 0)
          *equals = '\0'; // cut where the value starts, as a tokenizer does
    }
#endif
#if NOTEBOOK_CASE == notebook_static_reply
    if (type == vorn_msg_parent_request && data != nullptr &&
        std::strcmp(static_cast<const char *>(data), "log") == 0) {
      static char line[64];
      std::strcpy(line, log.empty() ? "log=none" : "log=some");
      vorn_script_helper::callback(data, type); // what the helper replies is dropped
      return line;
    }
#endif
#if NOTEBOOK_CASE == notebook_request_as_reply
    if (type == vorn_msg_parent_request && data != nullptr) {
      const char *text = static_cast<const char *>(data);
      if (std::strncmp(text, "get=", 4) == 0 && (notes.empty() || std::atoi(text + 4) < 0))
        return data;
    }
#endif
    void *helperReply = vorn_script_helper::callback(data, type);
    if (type != vorn_msg_parent_request || helperReply == nullptr)
      return helperReply;
    const std::string reply(static_cast<const char *>(helperReply));
    vorn_script_helper::callback(helperReply, vorn_msg_release);
    std::size_t extra = 0;
#if NOTEBOOK_CASE == notebook_late_oversized_reply
    if (reply.compare(0, 6, "count=") == 0 && notes.size() >= 3)
      extra = 8;
#endif
    return mallocCopy(reply, extra);
  }

  void controlEvent(control_notice *notice) override {
    const vorn_string id = notice->id();
    if (notice->panel() == shelfPanel) {
      if (id == "pin" && !notes.empty())
        pin();
      return;
    }
    if (notice->panel() != mainPanel || notice->command() != "click")
      return;
    if (id == "save") {
      save();
    } else if (id == "drop") {
      if (!notes.empty())
        notes.pop_front();
      showCount();
    } else if (id == "more") {
      panelShow(shelfPanel, "shelf.vorn_ui", "");
    }
  }

  vorn_string parentRequest(parent_notice *notice) override {
    const std::string command = notice->command().data();
    const std::string value = notice->value().data();
    if (command == "count")
      return vorn_string(("count=" + std::to_string(notes.size())).c_str());
    if (command == "get") {
      const int index = std::atoi(value.c_str());
      if (index >= 0 && static_cast<std::size_t>(index) < notes.size())
        return vorn_string(("note=" + notes[static_cast<std::size_t>(index)]).c_str());
      return vorn_string();
    }
    if (command == "limit") {
      char *end = nullptr;
      const long limit = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || limit < 1 || limit > 100) {
#if NOTEBOOK_CASE == notebook_leaks_on_rejected
        lost = new std::string("limit refused: " + value);
#endif
        return vorn_string("limit=refused");
      }
      cacheLimit = static_cast<std::size_t>(limit);
      trim();
      return vorn_string(("limit=" + std::to_string(cacheLimit)).c_str());
    }
    if (command == "log")
      return log.empty() ? vorn_string() : vorn_string(("log=" + log.back()).c_str());
    if (command == "_commands")
      return "get=[index]\nlimit=[number]\ncount=\nlog=";
    if (command == "_events")
      return "saved=*";
    return vorn_string();
  }

  void numberedEvent(int id) override {
    ticks.push_back(id);
    if (ticks.size() > keptTicks)
      ticks.pop_front();
    remember("tick " + std::to_string(id) + " with " + std::to_string(notes.size()) + " notes");
    ++tallies[id % 7];
#if NOTEBOOK_CASE == notebook_worker_thread && defined(_WIN32)
    tick_call call{this, id};
    if (HANDLE worker = CreateThread(nullptr, 0, &Notebook::tickApart, &call, 0, nullptr)) {
      WaitForSingleObject(worker, INFINITE);
      CloseHandle(worker);
    }
#elif NOTEBOOK_CASE == notebook_worker_thread
    std::thread([this, id] { sendEt(id); }).join();
#else
    sendEt(id);
#endif
#if NOTEBOOK_CASE == notebook_huge_cache
    if (bigCache.size() < 4000)
      bigCache.push_back(std::string(512, static_cast<char>('a' + id % 26)));
#endif
  }

  int event1(record_notice *) override { return 0; }

private:
#if NOTEBOOK_CASE == notebook_worker_thread && defined(_WIN32)
  struct tick_call {
    Notebook *self;
    int id;
  };
  static DWORD WINAPI tickApart(LPVOID data) {
    const tick_call *call = static_cast<const tick_call *>(data);
    call->self->sendEt(call->id);
    return 0;
  }
#endif

  void save() {
#if NOTEBOOK_CASE == notebook_writes_answer
    if (host != nullptr) {
      char *answer =
          static_cast<char *>(host->callback(const_cast<char *>("TG '1' 'note' 'text'"), vorn_msg_command));
      if (answer != nullptr) {
        for (char *p = answer; *p != '\0'; ++p)
          if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
        notes.push_back(answer);
        host->callback(answer, vorn_msg_release);
      }
    }
#else
    vorn_string text;
    textGet("text", mainPanel, "note", text);
    // A long note is kept whole: a text of some kilobytes is no fault.
    notes.push_back(std::string(text.data()) + std::string(notes.size() % 5 == 0 ? 4096 : 16, '.'));
#endif
    trim();
    remember("saved note " + std::to_string(notes.size()));
    showCount();
  }

  void pin() {
#if NOTEBOOK_CASE == notebook_keeps_answer_on_shelf
    if (host != nullptr)
      host->callback(const_cast<char *>("TG '2' 'pinned' 'text'"), vorn_msg_command);
#else
    vorn_string shown;
    textGet("text", shelfPanel, "pinned", shown);
#endif
    textPut("text", vorn_string(notes.back().substr(0, 40).c_str()), shelfPanel, "pinned");
  }

  void trim() {
    while (notes.size() > cacheLimit)
      notes.pop_front();
  }

  void remember(const std::string &line) {
    log.push_back(line);
#if NOTEBOOK_CASE != notebook_unbounded_log
    if (log.size() > logLines)
      log.pop_front();
#endif
  }

  void showCount() { textPut("text", vorn_string(std::to_string(notes.size()).c_str()), mainPanel, "count"); }

  std::deque<std::string> notes; // the last cacheLimit notes
  std::size_t cacheLimit = 24;
  std::deque<std::string> log; // the last logLines lines
  std::deque<int> ticks;       // the last keptTicks ticks
  std::map<int, unsigned> tallies;
  std::vector<std::string> bigCache;
  void *lastReply = nullptr; // the last reply block handed back (freed)
  std::size_t readCount = 0;
};

VORN_COMPONENT_EXPORT(Notebook)
