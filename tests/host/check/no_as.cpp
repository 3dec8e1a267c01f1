// Never sends AS.
#include "plain_component.h"

class no_as : public plain_component {
public:
  using plain_component::plain_component;
  // Runs before the base destructors, which then find host already null.
  ~no_as() override { host = nullptr; }
};

VORN_COMPONENT_EXPORT(no_as)
