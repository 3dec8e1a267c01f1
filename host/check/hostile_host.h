// The checker's host: the reference panel host (panels read from the layouts the component shows),
// answering every command the way the current step asks (properly, or null, empty, without "=", a
// megabyte long, for another property). Each TG and XI answer is handed over in pages of its own,
// made unreadable once handed back, and each request text in a block the host owns; it counts what
// it delivered, for the checks' reports.
#ifndef VORN_HOST_CHECK_HOSTILE_HOST_H
#define VORN_HOST_CHECK_HOSTILE_HOST_H

#include <map>
#include <optional>
#include <set>
#include <string>

#include "check/inputs.h"
#include "check/random_steps.h"
#include "panel/panel_host.h"

namespace vorn_host {
namespace check {

// What a check exercised: a host's counts, added up over the lives of a check.
struct exercise {
  std::set<std::string> controls; // "panel/id" of every control an event reached
  std::size_t events = 0, requests = 0, replies = 0, numbered = 0, answers = 0, lives = 0;

  void add(const exercise &e);
  std::string serialize() const;
  bool deserialize(const std::string &text, std::size_t &at);
  // "2 of 3 controls, 40 requests (12 replies), 30 answers handed back, 5 lives, 70 events".
  std::string describe(const input_vocabulary &inputs) const;
};

// A request text in a block the host owns, as the component receives it: a component that frees it is
// caught by the heap probe (and the free not carried out) instead of corrupting the checker's heap.
class host_text {
public:
  explicit host_text(const std::string &text);
  ~host_text();
  host_text(const host_text &) = delete;
  host_text &operator=(const host_text &) = delete;
  char *get() const { return text_; }

private:
  char *text_; // owned: a hostBlock, which only freeHostBlock (in the destructor) may free
};

class hostile_host : public panel_host {
public:
  hostile_host();
  ~hostile_host() override;
  answer_mode mode = answer_mode::proper;
  // Hand over TG and XI answers in pages made unreadable when handed back (the ownership check):
  // a late read then faults on the spot, in whichever check it happens.
  bool guardAnswers = false;
  std::optional<std::string> answer(const std::string &command) override;
  void *callback(void *data, int type) override;

  // Delivers one step to the attached component, with its answer mode.
  void play(const step &s);
  // Delivers a parent request, its text in a block the host owns; the reply, as parentRequest gives it.
  std::optional<std::string> request(const std::string &text);
  // True when a command the component sent holds a byte of a handed-back (poisoned) answer: it read
  // the answer after handing it back.
  bool sentPoison() const;
  // Gives up the pages of answers never handed back once the call they were given in has returned
  // (the ledger has the breach).
  void dropUnreturned();

  exercise counts;

private:
  std::map<void *, void *> guarded_; // the pages handed over, to the ledger's text they copy
};

} // namespace check
} // namespace vorn_host

#endif
