// Leaks a small block on every 300th numbered event: few enough over a soak to look like state the
// component keeps, but the heap never stops growing.
#include "plain_component.h"

namespace {
char *volatile lastNote = nullptr;
}

class leaks_slowly : public plain_component {
public:
  using plain_component::plain_component;
  void numberedEvent(int id) override {
    if (++numbered % 300 == 0) {
      char *note = new char[8];
      note[0] = static_cast<char>(id);
      lastNote = note; // the one before is lost
    }
    sendEt(id);
  }

private:
  unsigned long numbered = 0;
};

VORN_COMPONENT_EXPORT(leaks_slowly)
