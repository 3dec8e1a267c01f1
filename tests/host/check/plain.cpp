// Keeps every rule: the checker passes it.
#include "plain_component.h"

VORN_COMPONENT_EXPORT(plain_component)
