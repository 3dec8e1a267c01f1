// Returns its replies in blocks 8 bytes larger than length + 1.
#include <cstring>

#include "message_types.h"
#include "plain_component.h"

class oversized_reply_block : public plain_component {
public:
  using plain_component::plain_component;
  void *callback(void *data, int type) override {
    // Every other type, vorn_msg_release for the block made below included, goes to the helper.
    if (type != vorn_msg_parent_request)
      return vorn_script_helper::callback(data, type);
    script_message message(static_cast<const char *>(data));
    parent_notice notice(&message);
    const vorn_string reply = parentRequest(&notice);
    if (reply.length() == 0)
      return nullptr;
    // A 5-character reply gets 14 bytes, where length + 1 is 6; the () zeroes them, which
    // terminates the copied text.
    char *block = new char[reply.length() + 9]();
    std::memcpy(block, reply.data(), reply.length());
    return block;
  }
};

VORN_COMPONENT_EXPORT(oversized_reply_block)
