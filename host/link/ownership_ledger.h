// The host's ownership ledger: every text the host hands a component, and every reply block a
// component hands the host, tracked against the protocol's rules. Breaches are recorded, never thrown.
#ifndef VORN_HOST_OWNERSHIP_LEDGER_H
#define VORN_HOST_OWNERSHIP_LEDGER_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "link/protocol_rules.h"

namespace vorn_host {

class ownership_ledger {
public:
  static constexpr unsigned char poison = 0xDD; // what a handed-back answer reads as, if read anyway

  ownership_ledger() = default;
  ownership_ledger(const ownership_ledger &) = delete;
  ownership_ledger &operator=(const ownership_ledger &) = delete;
  ~ownership_ledger() = default; // frees what is still outstanding

  // A fresh heap copy of `text`, owned by the ledger, lent to the component as the answer to
  // `command`. It must come back with type 5 before the component's next command.
  char *issue(const std::string &text, const std::string &command);
  // The component handed `data` back with type 5. When it is outstanding it is poisoned and freed,
  // so that any later read shows under valgrind or a sanitizer; anything else is a breach.
  void handBack(void *data);
  // The component sends another command: every answer must be back by now.
  void beforeCommand(const std::string &command);
  // The component's call returned to the host: every answer must be back by now.
  void callReturned(const std::string &call);

  std::size_t outstanding() const { return outstanding_.size(); }
  std::size_t issued() const { return issued_; }
  void breach(protocol_rule rule, const std::string &what) { breaches_.push_back({rule, what}); }
  const std::vector<vorn_host::breach> &breaches() const { return breaches_; }
  // Forgets the breaches recorded so far (long runs that judge them as they go).
  void clearBreaches() { breaches_.clear(); }

private:
  struct answer {
    std::unique_ptr<char[]> text; // the host's heap copy; freed when handed back
    std::size_t length;           // bytes with the NUL, for poisoning
    std::string command;          // the command it answered
  };
  void expectNoneOutstanding(const std::string &when);

  std::vector<answer> outstanding_;
  std::vector<vorn_host::breach> breaches_;
  std::size_t issued_ = 0;
};

} // namespace vorn_host

#endif
