// The library's one export: the host creates the component through it.
#include "alarm_panel.h"
#include "vorn_component_export.h"

VORN_COMPONENT_EXPORT(AlarmPanel)
