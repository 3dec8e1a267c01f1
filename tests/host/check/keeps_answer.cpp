// Never hands a TG answer back.
#include "message_types.h"
#include "plain_component.h"

// Sends a TG command on a control event if a host is set, and drops the returned pointer without a
// vorn_msg_release.
class keeps_answer : public plain_component {
public:
  using plain_component::plain_component;
  void controlEvent(control_notice *) override {
    if (host != nullptr)
      host->callback(const_cast<char *>("TG '1' '11' 'text'"), vorn_msg_command);
  }
};

VORN_COMPONENT_EXPORT(keeps_answer)
