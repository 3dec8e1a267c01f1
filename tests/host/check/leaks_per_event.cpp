// Leaks a block on every numbered event.
#include "plain_component.h"

namespace {
char *volatile lastNote = nullptr;
}

class leaks_per_event : public plain_component {
public:
  using plain_component::plain_component;
  void numberedEvent(int id) override {
    char *note = new char[24];
    note[0] = static_cast<char>(id);
    lastNote = note; // the one before is lost
    sendEt(id);
  }
};

VORN_COMPONENT_EXPORT(leaks_per_event)
