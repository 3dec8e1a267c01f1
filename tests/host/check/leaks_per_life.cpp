// Allocates a block at creation and never frees it.
#include "plain_component.h"

class leaks_per_life : public plain_component {
public:
  leaks_per_life(vorn_client_callback *host, const char *path)
      : plain_component(host, path), scratch(new char[64]()) {}
  void numberedEvent(int id) override { sendEt(id + scratch[0]); }

private:
  char *scratch; // never freed
};

VORN_COMPONENT_EXPORT(leaks_per_life)
