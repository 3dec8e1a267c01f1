// Answers a request with nothing to say with an empty block instead of null.
#include "message_types.h"
#include "plain_component.h"

class empty_reply_block : public plain_component {
public:
  using plain_component::plain_component;
  void *callback(void *data, int type) override {
    void *reply = vorn_script_helper::callback(data, type);
    if (type == vorn_msg_parent_request && reply == nullptr)
      return new char[1]{'\0'};
    return reply;
  }
};

VORN_COMPONENT_EXPORT(empty_reply_block)
