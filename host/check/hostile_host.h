// The checker's host: the reference panel host (panels read from the layouts the component shows),
// answering every command the way the current step asks (properly, or null, empty, without "=", a
// megabyte long, for another property). Every text it lends (TG and XI answers, request and event
// texts and records) is in pages of its own, made unreadable once taken back, and a block the host
// owns; every rule is judged on every message (link/rule_engine.h). It counts what it delivered, for
// the checks' reports.
#ifndef VORN_HOST_CHECK_HOSTILE_HOST_H
#define VORN_HOST_CHECK_HOSTILE_HOST_H

#include <map>
#include <optional>
#include <set>
#include <string>

#include "check/check_result.h"
#include "check/inputs.h"
#include "check/random_steps.h"
#include "link/component_library.h"
#include "panel/panel_host.h"

namespace vorn_host {
namespace check {

// What a check exercised: a host's counts, added up over the lives of a check.
struct exercise {
  std::set<std::string> controls; // "panel/id" of every control an event reached
  std::size_t events = 0, requests = 0, replies = 0, numbered = 0, notices = 0, answers = 0, lives = 0;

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
  // Creates a component of `library` (guarded: see guarded_component.h) and attaches it; false when
  // the export returned null.
  bool create(const component_library &library, const std::string &path);
  std::optional<std::string> answer(const std::string &command) override;
  void *callback(void *data, int type) override;

  // Delivers one step to the attached component, with its answer mode.
  void play(const step &s);
  // Delivers a parent request, its text in a block the host owns; the reply, as parentRequest gives it.
  std::optional<std::string> request(const std::string &text);
  // The first rule broken since the last look, as a failing result ("WHEN: what happened"), the
  // breaches and the transcript then cleared; none when every rule was kept. Every check asks this
  // after every step it plays.
  std::optional<check_result> verdict(const std::string &when);

  exercise counts;
  bool keepReplies = false;             // keep the reply to the last request play() delivered
  std::optional<std::string> lastReply; // that reply
};

} // namespace check
} // namespace vorn_host

#endif
