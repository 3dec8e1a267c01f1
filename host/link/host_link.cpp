/*
 * Carries messages between the host and one component while the rule engine and the ownership
 * ledger judge them. Messages to the component go through deliver(), which records, calls and then
 * checks; the component's own calls arrive in callback(), often nested inside a deliver() or a
 * deletion. Breaches gather in the ledger, and reportBreaches() copies the new ones to the
 * transcript and the sink. Because calls nest, the transcript can grow during any call into the
 * component, so entries are found again by index.
 */
#include "link/host_link.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "control_record.h"
#include "host_commands.h"
#include "message_types.h"
#include "script_message.h"

namespace vorn_host {

// The members must still be alive here, since the deletion calls back into callback(). By now a
// derived class's answer() is gone and the base one replies; a class that wants to answer the last
// command itself must call destroy() in its own destructor.
host_link::~host_link() {
  if (component_ != nullptr)
    destroy();
}

std::optional<std::string> host_link::answer(const std::string &) { return std::nullopt; }

void host_link::attach(component_handle component) {
  destroy();
  component_ = std::move(component);
  rules_.created();
  reportBreaches();
}

// Breaches found before this message are written first, so that they stand ahead of it.
void host_link::record(message m) {
  reportBreaches();
  transcript_.push_back(std::move(m));
  if (sink_ != nullptr)
    sink_->entry(transcript_.back());
}

void host_link::reportBreaches() {
  rules_.collect(rules_.now());
  const std::vector<breach> &all = ledger_.breaches();
  // The index makes each breach appear once: with 3 of 5 reported, entries 3 and 4 are copied.
  // They are pushed directly, as record() calls this method first and would put later breaches
  // ahead of earlier ones.
  while (breachesReported_ < all.size()) {
    const breach &b = all[breachesReported_++];
    transcript_.push_back({direction::breach, -1, b.text, std::nullopt, b.rule});
    if (sink_ != nullptr)
      sink_->entry(transcript_.back());
  }
}

void host_link::note(const std::string &text) {
  // The command being answered is not in the transcript yet, so its notes are held until it is.
  if (answering_)
    heldNotes_.push_back(text);
  else
    record({direction::host_note, -1, text, std::nullopt});
}

void *host_link::callback(void *data, int type) {
  if (!rules_.admit(data, type)) // refused: another thread's call touches nothing of the host's
    return nullptr;
  if (type == vorn_msg_release) {
    record({direction::to_host, type, std::nullopt, std::nullopt});
    ledger_.handBack(rules_.answerReturned(data));
    reportBreaches();
    return nullptr;
  }
  if (type != vorn_msg_command) {
    ledger_.breach(protocol_rule::component_sends,
                   "sent message type " + std::to_string(type) + "; a component sends types 0 and 5 only");
    // A refused message is still recorded, after its breach, and gets a null answer.
    record({direction::to_host, type, std::nullopt, std::nullopt});
    return nullptr;
  }
  if (data == nullptr) {
    ledger_.breach(protocol_rule::component_sends, "sent a null command text");
    record({direction::to_host, type, std::nullopt, std::nullopt});
    return nullptr;
  }
  // Copied at once, so that nothing below depends on the component's buffer.
  std::string command(static_cast<const char *>(data));
  rules_.judgeCommand(command);
  rules_.takeBackAnswers();
  ledger_.beforeCommand(command);
  // Tested before the count goes up: the first AS passes, while a second one is itself a command
  // after AS.
  if (asCount_ > 0)
    ledger_.breach(protocol_rule::as_last, "sent " + command + " after AS; AS must be the last message");
  if (command == VORN_CMD_SEND_AS)
    ++asCount_;

  answering_ = true;
  rules_.answering();
  std::optional<std::string> reply = answer(command);
  rules_.answered();
  answering_ = false;
  const bool answered = reply.has_value();
  // Both moved into the transcript, and read from there on: a command or an answer may be a megabyte.
  record({direction::to_host, type, std::move(command), std::move(reply)});
  // An index and not a reference, as the notes appended next may move the vector's storage. The
  // references below are taken after the last append.
  const std::size_t entry = transcript_.size() - 1;
  for (const std::string &text : heldNotes_)
    record({direction::host_note, -1, text, std::nullopt});
  heldNotes_.clear();
  if (!answered)
    return nullptr;
  const std::string &sent = *transcript_[entry].data, &given = *transcript_[entry].result;
  // Two kinds of answer: one is issued through the ledger and comes back with a release message;
  // the other stays in keptAnswer_, which the next such answer overwrites.
  if (vorn_command_answer_handed_back(sent.c_str()))
    return rules_.lendAnswer(ledger_.issue(given, sent), sent);
  keptAnswer_ = given;
  rules_.watchKept(keptAnswer_, sent);
  return const_cast<char *>(keptAnswer_.c_str());
}

void *host_link::deliver(void *data, int type, std::optional<std::string> shown, const std::string &call,
                         std::size_t *entry, const std::function<void(void *)> &judge) {
  record({direction::to_component, type, std::move(shown), std::nullopt});
  // Stored before the call, because commands the component sends meanwhile add entries after this
  // one.
  if (entry != nullptr)
    *entry = transcript_.size() - 1;
  // With no component the message is still recorded, but nothing is called or judged.
  if (component_ == nullptr)
    return nullptr;
  rules_.entering(call);
  void *result = component_->callback(data, type);
  if (judge)
    judge(result);
  rules_.left();
  // Only the outermost call takes answers back. A message delivered while the component waits
  // inside another call must not end what that call was lent.
  if (rules_.depth() == 0)
    rules_.takeBackAnswers();
  ledger_.callReturned(call);
  reportBreaches();
  return result;
}

namespace {
// A parsed event text in storage zeroed first, so that its copy in the lent record holds no
// uninitialised byte (padding, parts a short text leaves unset): the record is compared with its copy to see
// writes into it.
struct zeroed_message {
  // `storage` is declared before `message`, so it is zeroed before the object is built in it; the
  // other order would wipe the parsed text.
  explicit zeroed_message(const char *text) : message(*new (storage) script_message(text)) {}
  // An object made by placement new has to be destroyed by hand.
  ~zeroed_message() { message.~script_message(); }
  zeroed_message(const zeroed_message &) = delete;
  zeroed_message &operator=(const zeroed_message &) = delete;
  alignas(script_message) unsigned char storage[sizeof(script_message)] = {};
  script_message &message;
};
} // namespace

void *host_link::controlEvent(const std::string &panel, const std::string &id, const std::string &eventText) {
  // Built as the real host builds it: the event text parsed into the shared record, alive for the call.
  // The record, the parsed text and the ids are lent in one piece, taken back when the call returns.
  zeroed_message zeroed(eventText.c_str());
  const script_message &parsed = zeroed.message;
  const std::size_t textBytes = parsed.buffer ? eventText.size() + 1 : 0;
  // Laid out as record, message, panel, id, event text. The 2 is for the terminators of panel and
  // id: "p1", "ok" and a five-character event need 2 + 2 + 2 + 6 = 12 bytes after the two
  // structures.
  const std::size_t bytes =
      sizeof(control_record) + sizeof(script_message) + panel.size() + id.size() + 2 + textBytes;
  char *lent = static_cast<char *>(rules_.lendRecord(bytes, "the control event's record and texts"));
  control_record *record = reinterpret_cast<control_record *>(lent);
  script_message *message = reinterpret_cast<script_message *>(lent + sizeof(control_record));
  char *panelText = lent + sizeof(control_record) + sizeof(script_message);
  char *idText = panelText + panel.size() + 1;
  char *buffer = idText + id.size() + 1;
  std::memcpy(panelText, panel.c_str(), panel.size() + 1);
  std::memcpy(idText, id.c_str(), id.size() + 1);
  // A bytewise copy, so its pointers still lead into `parsed` until they are moved below.
  std::memcpy(static_cast<void *>(message), static_cast<const void *>(&parsed), sizeof(script_message));
  if (parsed.buffer != nullptr) {
    std::memcpy(buffer, parsed.buffer, textBytes);
    // Every field pointing into the parsed copy points into the lent one.
    auto moved = [&](const char *p) {
      // A pointer at offset 3 of the parsed buffer becomes offset 3 of the lent one; null or a
      // pointer to elsewhere is kept as it is.
      return p >= parsed.buffer && p < parsed.buffer + textBytes ? buffer + (p - parsed.buffer) : p;
    };
    message->command = moved(parsed.command);
    for (const char *&part : message->sub)
      part = moved(part);
    message->value = moved(parsed.value);
    message->buffer = buffer;
  }
  record->panel = panelText;
  record->id = idText;
  record->message = message;
  // Watching starts once the host's own writes are done.
  rules_.watchLent(lent);
  return deliver(record, vorn_msg_control, panel + " " + id + " " + eventText, "the control event");
}

std::optional<std::string> host_link::parentRequest(const char *text) {
  std::size_t entry = 0;
  // The reply is judged and read while the lent request text is still out: it may be that text.
  std::uint64_t stamp = 0;
  // Passed to judgeReply() by reference, which decides whether a release follows.
  bool handBack = true;
  std::string reply;
  char *lent = text ? rules_.lendText(text, std::strlen(text), "the request text") : nullptr;
  void *block = deliver(lent, vorn_msg_parent_request, text ? std::optional<std::string>(text) : std::nullopt,
                        "the parent request", &entry, [&](void *result) {
                          if (result == nullptr)
                            return;
                          stamp = rules_.judgeReply(result, text, handBack);
                          reply = static_cast<const char *>(result);
                        });
  if (block == nullptr) {
    if (sink_ != nullptr)
      sink_->reply(std::nullopt);
    return std::nullopt;
  }
  // The request's own entry, which need not be the last: the component may have sent commands
  // before replying.
  transcript_[entry].result = reply;
  if (sink_ != nullptr)
    sink_->reply(reply);
  // An empty block breaks the rule but is still a block, so it goes on to the release like any
  // other.
  if (reply.empty())
    ledger_.breach(protocol_rule::reply_null_when_empty,
                   "replied with an empty block; an empty reply must be null");
  reportBreaches();
  if (!handBack)
    return reply;
  // From here the block belongs to the component again; the caller gets the copy in `reply`.
  deliver(block, vorn_msg_release, std::nullopt, "the reply's release");
  rules_.judgeReleased(block, stamp, text);
  reportBreaches();
  return reply;
}

void host_link::numberedEvent(int id) {
  // The number travels as the pointer value and points at nothing. Widening through intptr_t keeps
  // the sign of a negative id.
  deliver(reinterpret_cast<void *>(static_cast<intptr_t>(id)), vorn_msg_numbered_event, std::to_string(id),
          "the numbered event");
}

void *host_link::raw(void *data, int type) {
  return deliver(data, type, std::nullopt, "message type " + std::to_string(type));
}

void host_link::destroy() {
  if (component_ == nullptr)
    return;
  // With component_ null, a nested deliver() only records and a nested destroy() returns at once.
  component_handle component = std::move(component_); // no message reaches it while it is deleted
  const int before = asCount_;
  rules_.deleting();
  component.reset();
  rules_.takeBackAnswers();
  // The difference counts only what the deletion sent. An AS sent too early makes `before` 1; one
  // more during deletion still gives 1 here, and callback() has reported the order.
  if (asCount_ - before != 1)
    ledger_.breach(protocol_rule::as_once,
                   "deletion sent AS " + std::to_string(asCount_ - before) + " times; it must be sent once");
  ledger_.callReturned("the deletion");
  rules_.deleted("during the deletion");
  reportBreaches();
  // A count left over would make the next component's first command look like one sent after AS.
  asCount_ = 0; // the next component's life starts
}

std::vector<std::string> host_link::commands() const {
  std::vector<std::string> out;
  // Entries without data, left by a null command text, are passed over.
  for (const message &m : transcript_)
    if (m.way == direction::to_host && m.type == vorn_msg_command && m.data)
      out.push_back(*m.data);
  return out;
}

} // namespace vorn_host
