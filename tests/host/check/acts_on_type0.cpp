// Acts on a message type it should ignore: a command text delivered to it as type 0 is echoed back.
#include "plain_component.h"

class acts_on_type0 : public plain_component {
public:
  using plain_component::plain_component;
  void *callback(void *data, int type) override {
    if (type == 0) {
      sendEt(0);
      return nullptr;
    }
    return vorn_script_helper::callback(data, type);
  }
};

VORN_COMPONENT_EXPORT(acts_on_type0)
