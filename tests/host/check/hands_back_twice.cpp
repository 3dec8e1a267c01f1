// Hands a TG answer back twice.
#include "message_types.h"
#include "plain_component.h"

// On a control event, sends one TG command through the host and releases the same answer pointer
// twice; without a host or an answer, it releases nothing.
class hands_back_twice : public plain_component {
public:
  using plain_component::plain_component;
  void controlEvent(control_notice *) override {
    if (host == nullptr)
      return;
    void *answer = host->callback(const_cast<char *>("TG '1' '11' 'text'"), vorn_msg_command);
    if (answer != nullptr) {
      host->callback(answer, vorn_msg_release);
      host->callback(answer, vorn_msg_release);
    }
  }
};

VORN_COMPONENT_EXPORT(hands_back_twice)
