// Exports a second symbol beside the one export.
#include "plain_component.h"

extern "C" VORN_EXPORT_ATTRIBUTE int vorn_component_version() { return 2; }

VORN_COMPONENT_EXPORT(plain_component)
