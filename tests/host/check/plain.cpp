// Keeps every rule: the checker passes it.
#include "plain_component.h"

VORN_TEST_EXPORT(plain_component)
