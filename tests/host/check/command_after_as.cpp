// Sends AS itself and then one more command.
#include "plain_component.h"

class command_after_as : public plain_component {
public:
  using plain_component::plain_component;
  ~command_after_as() override {
    sendAs();
    sendEt(0);
    host = nullptr; // the helper sends nothing more
  }
};

VORN_COMPONENT_EXPORT(command_after_as)
