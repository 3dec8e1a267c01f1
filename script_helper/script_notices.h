// The typed views a handler receives. Each holds one pointer to data it does not own and is built by
// the dispatcher on its stack: valid only for the duration of the handler call. Accessors copy.
#ifndef VORN_SCRIPT_NOTICES_H
#define VORN_SCRIPT_NOTICES_H

#include "control_record.h"
#include "script_message.h"
#include "vorn_string.h"

// A control event (type 2): the host's record, valid during the call only.
class control_notice {
public:
  explicit control_notice(const control_record *record) : record_(record) {}
  vorn_string panel() const { return vorn_string(record_->panel); }
  vorn_string id() const { return vorn_string(record_->id); }
  // Of the event text. A record without a message reads as an empty one (a null text reads as empty
  // in every accessor), so a host's incomplete record cannot crash the component.
  vorn_string command() const { return vorn_string(record_->message ? record_->message->command : nullptr); }
  vorn_string value() const { return vorn_string(record_->message ? record_->message->value : nullptr); }

private:
  const control_record *record_; // the host's, never null while a handler runs
};

// A parent request (type 3): the message the dispatcher parsed from the host's text.
class parent_notice {
public:
  explicit parent_notice(const script_message *message) : message_(message) {}
  vorn_string command() const { return vorn_string(message_->command); }
  vorn_string value() const { return vorn_string(message_->value); }

private:
  const script_message *message_; // the dispatcher's, on its stack
};

// Types 1, 6 and 7: the host's datum, kept unopened.
class record_notice {
public:
  explicit record_notice(void *data) : data_(data) {}
  void *data() const { return data_; }

private:
  void *data_; // the host's; never dereferenced
};

#endif
