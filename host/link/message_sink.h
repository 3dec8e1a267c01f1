// What a host link reports as it goes: each transcript entry the moment it is recorded, and each
// parent request's reply once read. One observer per link, given by whoever owns both; it is called
// on the thread that calls into the link, inside the component's call.
#ifndef VORN_HOST_LINK_MESSAGE_SINK_H
#define VORN_HOST_LINK_MESSAGE_SINK_H

#include <optional>
#include <string>

#include "link/protocol_rules.h"

namespace vorn_host {

// A transcript entry is a message either way, or a remark of the host between them: a warning about
// what the component sent (`host_note`) or a broken ownership rule (`breach`), with its text in `data`.
enum class direction { to_component, to_host, host_note, breach };

// One entry of the transcript.
struct message {
  direction way;
  int type;                          // the message type; -1 for a remark
  std::optional<std::string> data;   // the text carried (command, request, event text), or none
  std::optional<std::string> result; // the answer or reply, or none for null
  protocol_rule rule = protocol_rule::component_sends; // for a breach: the rule broken
};

class message_sink {
public:
  virtual ~message_sink() = default;
  // A message either way or a remark, in the order they happen.
  virtual void entry(const message &m) = 0;
  // The reply to the last parent request (none for null), read before it is handed back.
  virtual void reply(const std::optional<std::string> &text) = 0;
};

} // namespace vorn_host

#endif
