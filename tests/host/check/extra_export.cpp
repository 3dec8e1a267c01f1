// Exports a second symbol beside the one export.
#include "plain_component.h"

extern "C" VORN_TEST_EXPORT_ATTRIBUTE int vorn_component_version() { return 2; }

VORN_TEST_EXPORT(plain_component)
