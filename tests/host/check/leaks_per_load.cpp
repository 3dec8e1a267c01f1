// Allocates a table when the library is loaded and never frees it.
#include "plain_component.h"

namespace {
struct table {
  table() : cells(new int[32]()) {}
  int *cells; // no destructor frees it
};
table loadedTable;
} // namespace

class leaks_per_load : public plain_component {
public:
  using plain_component::plain_component;
  void numberedEvent(int id) override { sendEt(id + loadedTable.cells[0]); }
};

VORN_COMPONENT_EXPORT(leaks_per_load)
