// Dereferences the datum of a message type it should ignore.
#include "plain_component.h"

class crashes_on_type8 : public plain_component {
public:
  using plain_component::plain_component;
  void *callback(void *data, int type) override {
    if (type == 8)
      return reinterpret_cast<void *>(static_cast<unsigned long>(*static_cast<volatile char *>(data)));
    return vorn_script_helper::callback(data, type);
  }
};

VORN_COMPONENT_EXPORT(crashes_on_type8)
