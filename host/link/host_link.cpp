#include "link/host_link.h"

#include <cstdint>
#include <cstring>

#include "control_record.h"
#include "host_commands.h"
#include "message_types.h"
#include "script_message.h"

namespace vorn_host {

host_link::~host_link() {
  if (component_ != nullptr)
    destroy();
}

std::optional<std::string> host_link::answer(const std::string &) { return std::nullopt; }

void host_link::record(message m) {
  reportBreaches();
  transcript_.push_back(std::move(m));
  if (sink_ != nullptr)
    sink_->entry(transcript_.back());
}

void host_link::reportBreaches() {
  const std::vector<breach> &all = ledger_.breaches();
  while (breachesReported_ < all.size()) {
    const breach &b = all[breachesReported_++];
    transcript_.push_back({direction::breach, -1, b.text, std::nullopt, b.rule});
    if (sink_ != nullptr)
      sink_->entry(transcript_.back());
  }
}

void host_link::note(const std::string &text) {
  if (answering_)
    heldNotes_.push_back(text);
  else
    record({direction::host_note, -1, text, std::nullopt});
}

void *host_link::callback(void *data, int type) {
  if (type == vorn_msg_release) {
    record({direction::to_host, type, std::nullopt, std::nullopt});
    ledger_.handBack(data);
    reportBreaches();
    return nullptr;
  }
  if (type != vorn_msg_command) {
    ledger_.breach(protocol_rule::component_sends,
                   "sent message type " + std::to_string(type) + "; a component sends types 0 and 5 only");
    record({direction::to_host, type, std::nullopt, std::nullopt});
    return nullptr;
  }
  if (data == nullptr) {
    ledger_.breach(protocol_rule::component_sends, "sent a null command text");
    record({direction::to_host, type, std::nullopt, std::nullopt});
    return nullptr;
  }
  const std::string command(static_cast<const char *>(data));
  ledger_.beforeCommand(command);
  if (asCount_ > 0)
    ledger_.breach(protocol_rule::as_last, "sent " + command + " after AS; AS must be the last message");
  if (command == VORN_CMD_SEND_AS)
    ++asCount_;

  answering_ = true;
  std::optional<std::string> reply = answer(command);
  answering_ = false;
  record({direction::to_host, type, command, reply});
  for (const std::string &text : heldNotes_)
    record({direction::host_note, -1, text, std::nullopt});
  heldNotes_.clear();
  if (!reply)
    return nullptr;
  if (vorn_command_answer_handed_back(command.c_str()))
    return ledger_.issue(*reply, command);
  keptAnswer_ = *reply;
  return const_cast<char *>(keptAnswer_.c_str());
}

void *host_link::deliver(void *data, int type, std::optional<std::string> shown, const std::string &call,
                         std::size_t *entry) {
  record({direction::to_component, type, std::move(shown), std::nullopt});
  if (entry != nullptr)
    *entry = transcript_.size() - 1;
  if (component_ == nullptr)
    return nullptr;
  void *result = component_->callback(data, type);
  ledger_.callReturned(call);
  reportBreaches();
  return result;
}

void host_link::controlEvent(const std::string &panel, const std::string &id, const std::string &eventText) {
  // Built as the real host builds it: the event text parsed into the shared record, alive for the call.
  script_message parsed(eventText.c_str());
  control_record record{{nullptr, nullptr}, panel.c_str(), id.c_str(), &parsed};
  deliver(&record, vorn_msg_control, panel + " " + id + " " + eventText, "the control event");
}

std::optional<std::string> host_link::parentRequest(const char *text) {
  std::size_t entry = 0;
  void *block = deliver(const_cast<char *>(text), vorn_msg_parent_request,
                        text ? std::optional<std::string>(text) : std::nullopt, "the parent request", &entry);
  if (block == nullptr) {
    if (sink_ != nullptr)
      sink_->reply(std::nullopt);
    return std::nullopt;
  }
  std::string reply(static_cast<const char *>(block));
  transcript_[entry].result = reply;
  if (sink_ != nullptr)
    sink_->reply(reply);
  if (reply.empty())
    ledger_.breach(protocol_rule::reply_null_when_empty,
                   "replied with an empty block; an empty reply must be null");
  reportBreaches();
  deliver(block, vorn_msg_release, std::nullopt, "the reply's release");
  return reply;
}

void host_link::numberedEvent(int id) {
  deliver(reinterpret_cast<void *>(static_cast<intptr_t>(id)), vorn_msg_numbered_event, std::to_string(id),
          "the numbered event");
}

void *host_link::raw(void *data, int type) {
  return deliver(data, type, std::nullopt, "message type " + std::to_string(type));
}

void host_link::destroy() {
  if (component_ == nullptr)
    return;
  component_handle component = std::move(component_); // no message reaches it while it is deleted
  const int before = asCount_;
  component.reset();
  if (asCount_ - before != 1)
    ledger_.breach(protocol_rule::as_once,
                   "deletion sent AS " + std::to_string(asCount_ - before) + " times; it must be sent once");
  ledger_.callReturned("the deletion");
  reportBreaches();
  asCount_ = 0; // the next component's life starts
}

std::vector<std::string> host_link::commands() const {
  std::vector<std::string> out;
  for (const message &m : transcript_)
    if (m.way == direction::to_host && m.type == vorn_msg_command && m.data)
      out.push_back(*m.data);
  return out;
}

} // namespace vorn_host
