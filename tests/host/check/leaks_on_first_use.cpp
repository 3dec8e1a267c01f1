// Makes a text on the first numbered event and keeps it in a static that nothing frees: a block
// left behind by every load in which a component was used, none by a load alone.
#include "plain_component.h"

namespace {
const vorn_string &eventPrefix() {
  static const vorn_string *prefix = new vorn_string("a numbered event longer than a short text");
  return *prefix;
}
} // namespace

class leaks_on_first_use : public plain_component {
public:
  using plain_component::plain_component;
  // The text is touched on every event; what is sent stays ET id.
  void numberedEvent(int id) override { sendEt(eventPrefix().length() != 0 ? id : 0); }
};

VORN_COMPONENT_EXPORT(leaks_on_first_use)
