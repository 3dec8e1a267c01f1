// The library's one export, load_vorn_client_script: the host creates the component through it.
// Use VORN_COMPONENT_EXPORT once, in one source file.
#include "new_component.h"
#include "vorn_component_export.h"

VORN_COMPONENT_EXPORT(NewComponent)
