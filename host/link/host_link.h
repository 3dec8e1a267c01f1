// host_link: the host side of the callback protocol. It is the object a component is created with,
// answers the component's commands, delivers host messages to the component, records every message
// both ways, and keeps the ownership ledger. The panel model and the tests' answer tables derive
// from it and supply the answers.
#ifndef VORN_HOST_HOST_LINK_H
#define VORN_HOST_HOST_LINK_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/component_handle.h"
#include "link/message_sink.h"
#include "link/ownership_ledger.h"
#include "link/rule_engine.h"
#include "vorn_client_callback.h"

namespace vorn_host {

class host_link : public vorn_client_callback {
public:
  host_link() = default;
  ~host_link() override; // deletes a component still attached

  // The answer to a command, or none for a null answer. The base class answers none.
  virtual std::optional<std::string> answer(const std::string &command);
  // Where each entry and reply is reported as it happens (none: only kept in transcript()). Not
  // owned; it must outlive the link or be replaced first.
  void observe(message_sink *sink) { sink_ = sink; }
  // What the rules know of the heap, and where lent texts come from (processMemory() until set). Not
  // owned; it must outlive the link.
  void useMemory(host_memory &memory) { rules_.use(memory); }
  // A component is about to be created with this host (again, after a deletion): calls from its
  // constructor are in order, and what it allocates meanwhile is the component's.
  void creating() { rules_.creating(); }
  // Every call into the component goes through this link (see rule_engine::judgeLives).
  void judgeLives() { rules_.judgeLives(true); }
  rule_engine &rules() { return rules_; }

  // The component's way in: types 0 and 5 only.
  void *callback(void *data, int type) override;

  // The component created with this host; deleted by destroy() or the destructor. A host serves one
  // component at a time: attaching another first destroys the one attached.
  void attach(component_handle component);
  // The component, not owned by the caller; null when none is attached.
  vorn_client_callback *component() const { return component_.get(); }
  // Gives the component up to the caller, unended, without the deletion's checks (a component that
  // crashed, or one created with no host, which has nowhere to send AS).
  component_handle detach() { return std::move(component_); }

  // Host to component. Each checks the ledger when the component's call returns.
  // A control event; the component's result is returned unread (the protocol's answer is null).
  void *controlEvent(const std::string &panel, const std::string &id, const std::string &eventText);
  // Delivers a request (null for a null text); the reply is read, then handed back with type 5.
  std::optional<std::string> parentRequest(const char *text);
  void numberedEvent(int id);
  // Any message, delivered as given; the result is returned unread.
  void *raw(void *data, int type);
  // Deletes the component through the interface; "AS" must have come exactly once, last.
  void destroy();

  // Adds a warning to the transcript. Called while a command is answered, it follows that command.
  void note(const std::string &text);

  const std::vector<message> &transcript() const { return transcript_; }
  // The command texts the component sent, in order.
  std::vector<std::string> commands() const;
  void clearTranscript() { transcript_.clear(); }
  ownership_ledger &ledger() { return ledger_; }
  const std::vector<breach> &breaches() const { return ledger_.breaches(); }

private:
  void record(message m);
  void reportBreaches(); // new ledger breaches go into the transcript
  // Records the message (its index in `*entry` when given), delivers it, checks the ledger.
  // `judge` sees the result before what was lent for the call is taken back.
  void *deliver(void *data, int type, std::optional<std::string> shown, const std::string &call,
                std::size_t *entry = nullptr, const std::function<void(void *)> &judge = {});

  component_handle component_;   // created for this host, deleted by it
  message_sink *sink_ = nullptr; // not owned
  ownership_ledger ledger_;
  rule_engine rules_{ledger_}; // judges every message; reports into the ledger
  std::vector<message> transcript_;
  std::string keptAnswer_; // the answer to the last PS/TP/ET/AS; valid until the next command
  int asCount_ = 0;
  std::size_t breachesReported_ = 0;
  bool answering_ = false; // inside answer(): notes wait for the command's entry
  std::vector<std::string> heldNotes_;
};

} // namespace vorn_host

#endif
