// The one judge of the protocol's rules on the host side. A host link consults it at every message
// both ways, so that run, serve and check judge the same rules on every message: hand-backs (with the
// ownership ledger), reply blocks (their size, their allocator, their freeing), stray and double
// frees at any time, texts the host lends never written nor read after their call, calls into the host
// only on the calling thread and only from inside the host's calls, nothing after deletion. Breaches
// go into the ledger's list, each naming its rule. What it knows of the heap comes from a host_memory.
#ifndef VORN_HOST_LINK_RULE_ENGINE_H
#define VORN_HOST_LINK_RULE_ENGINE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/host_memory.h"
#include "link/ownership_ledger.h"

namespace vorn_host {

class rule_engine {
public:
  explicit rule_engine(ownership_ledger &ledger);
  ~rule_engine();
  rule_engine(const rule_engine &) = delete;
  rule_engine &operator=(const rule_engine &) = delete;

  // The memory judged and lent from (processMemory() until set). Not owned; it outlives the engine.
  void use(host_memory &memory);
  host_memory &memory() const { return *memory_; }

  // Every call into the component goes through this host's link and every creation is announced
  // (creating()): then a call into the host outside the host's calls, or after the deletion, is a
  // breach. Hosts that also call components directly (tests) leave this off.
  void judgeLives(bool on) { judgeLives_ = on; }

  // A component's life: being created (calls from its constructor are in order), then delivered to,
  // then being deleted (its destructor may send), then deleted (nothing may come).
  void creating();
  void created();
  void deleting();
  void deleted(const std::string &when);

  // Around each host call into the component (`call` names it for breaches: "the control event").
  void entering(const std::string &call);
  void left();

  // A call of the component into the host, on whatever thread it comes. True when the host is to
  // carry it out; false when it is refused (another thread, after deletion), with the breach noted.
  bool admit(const void *data, int type);
  // The host answers a command from now until answered(): what it allocates is the host's.
  void answering();
  void answered();

  // A copy of `text` (and its NUL) lent to the component for the current call, watched for writes and
  // taken back (unreadable or poisoned) when the call returns. `what` names it for breaches.
  char *lendText(const char *text, std::size_t length, const std::string &what);
  // Storage for a record the host builds for the current call (filled by the caller, then watched).
  void *lendRecord(std::size_t bytes, const std::string &what);
  void watchLent(void *storage); // the record is filled: its bytes are kept now

  // A TG or XI answer: the ledger's text is lent as a copy until handed back. The copy is returned.
  char *lendAnswer(char *ledgerText, const std::string &command);
  // The component handed `data` back: the ledger's text it was lent for, or `data` when none.
  void *answerReturned(void *data);
  // The ledger is about to take back every answer still out: their copies go back first.
  void takeBackAnswers();

  // An answer the host keeps (PS, TP, ET, AS) is watched for writes until the next command.
  void watchKept(const std::string &text, const std::string &command);

  // A type-3 reply: judged for its allocator and size. Returns what judging after its release needs;
  // `handBack` false when the reply is no block of the component's (a text the host lent, static
  // storage), which the host then does not hand back for the component to free.
  std::uint64_t judgeReply(const void *block, const char *request, bool &handBack);
  // After the reply was handed back: it must be freed.
  void judgeReleased(const void *block, std::uint64_t stamp, const char *request);
  // A command text: a run of poisoned bytes in it is an answer read after it was handed back.
  void judgeCommand(const std::string &command);

  // Any breach noted on another thread, and stray frees since the last look, into the ledger.
  void collect(const std::string &when);
  // Where the component is now, for a breach noticed between messages: "during the deletion", "during
  // the control event" (the call being made, the innermost when calls nest), "between calls".
  std::string now() const;

  int depth() const { return static_cast<int>(calls_.size()); }
  // Replies whose block size was known and judged, since the start.
  std::size_t repliesMeasured() const { return repliesMeasured_; }

private:
  struct lent {
    void *storage;
    std::size_t bytes;
    std::string original; // its bytes as lent, to see a write into it (an answer: its ledger's text)
    std::string what;
    int depth;          // the call it is lent for; -1: an answer, until handed back
    protocol_rule rule; // what a read after taking it back breaks
    void *ledgerText;   // for an answer: the ledger's text it copies, alive until it is taken back
  };
  void takeBack(lent &l, const std::string &when);
  void check(const lent &l, const std::string &when);
  void noteForeign(const std::string &text);

  ownership_ledger &ledger_;
  host_memory *memory_;
  std::vector<lent> lent_;
  std::string keptText_; // the kept answer being watched, its copy
  const char *keptAt_ = nullptr;
  std::string keptCommand_;
  enum class phase { creating, alive, deleting, deleted } phase_ = phase::creating;
  std::vector<std::string> calls_; // the host's calls into the component being made, outermost first
  bool judgeLives_ = false;
  std::size_t repliesMeasured_ = 0;
  std::size_t straysSeen_ = 0;
  std::atomic<std::size_t> callingThread_; // a hash of the thread that calls the component
  std::atomic<bool> foreignSeen_{false};
  std::mutex foreignLock_;
  std::vector<std::string> foreign_; // breaches noted on other threads, for collect()
};

} // namespace vorn_host

#endif
