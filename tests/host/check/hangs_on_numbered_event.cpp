// Never returns from a numbered event.
#include "plain_component.h"

namespace {
// Spins inside a numbered event; the volatile read on each turn keeps the compiler from dropping
// the loop.
volatile bool forever = true;
}

class hangs_on_numbered_event : public plain_component {
public:
  using plain_component::plain_component;
  void numberedEvent(int) override {
    while (forever) {
    }
  }
};

VORN_COMPONENT_EXPORT(hangs_on_numbered_event)
