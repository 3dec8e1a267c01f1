/*
 * Keeps each answer lent to a component in a list until it comes back, and turns a missing or
 * unknown return into a recorded breach. issue() adds an entry, handBack() removes it by pointer,
 * and the checks before a command and after a call report and drop whatever is left.
 */
#include "link/ownership_ledger.h"

#include <cstring>

namespace vorn_host {

char *ownership_ledger::issue(const std::string &text, const std::string &command) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  // Growing the vector moves only the unique_ptr, not the characters it owns, so pointers issued
  // earlier stay valid.
  outstanding_.push_back(answer{std::move(copy), text.size() + 1, command});
  ++issued_;
  return outstanding_.back().text.get();
}

void ownership_ledger::handBack(void *data) {
  for (auto it = outstanding_.begin(); it != outstanding_.end(); ++it) {
    if (it->text.get() != data)
      continue;
    std::memset(it->text.get(), poison, it->length);
    outstanding_.erase(it); // frees the copy
    return;
  }
  breach(protocol_rule::answer_handed_back_once,
         data == nullptr ? "handed back a null text with type 5"
                         : "handed back a text the host did not give or already took back");
}

void ownership_ledger::beforeCommand(const std::string &command) {
  expectNoneOutstanding("before the next command " + command);
}

void ownership_ledger::callReturned(const std::string &call) {
  expectNoneOutstanding("when " + call + " returned");
}

void ownership_ledger::expectNoneOutstanding(const std::string &when) {
  for (const answer &a : outstanding_)
    breach(protocol_rule::answer_handed_back, "the answer to " + a.command + " was not handed back " + when);
  // Taken back (and freed) by the host so that each fault is reported once.
  outstanding_.clear();
}

} // namespace vorn_host
