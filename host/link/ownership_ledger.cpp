#include "link/ownership_ledger.h"

#include <cstring>

namespace vorn_host {

ownership_ledger::~ownership_ledger() {
  for (answer &a : outstanding_)
    delete[] a.text;
}

char *ownership_ledger::issue(const std::string &text, const std::string &command) {
  char *copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  outstanding_.push_back(answer{copy, text.size() + 1, command});
  ++issued_;
  return copy;
}

void ownership_ledger::handBack(void *data) {
  for (auto it = outstanding_.begin(); it != outstanding_.end(); ++it) {
    if (it->text != data)
      continue;
    std::memset(it->text, poison, it->length);
    delete[] it->text;
    outstanding_.erase(it);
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
  for (answer &a : outstanding_) {
    breach(protocol_rule::answer_handed_back, "the answer to " + a.command + " was not handed back " + when);
    // Taken back by the host so that each fault is reported once.
    delete[] a.text;
  }
  outstanding_.clear();
}

} // namespace vorn_host
