// The host's record for a control event, delivered with message type 2.
//
// Ownership: built and owned by the host, valid only during the `callback` call that carries it.
// The component reads `panel`, `id` and `message` without testing them and keeps no pointer into
// the record. Layout fixed for 4-byte pointers: `panel` at 8, `id` at 12, `message` at 16.
#ifndef VORN_CONTROL_RECORD_H
#define VORN_CONTROL_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include "script_message.h"

struct control_record {
  void *reserved[2];       // host's own, never read by the component
  const char *panel;       // id of the panel the control sits on, such as "1"
  const char *id;          // id of the control, such as "11" or "ActionAll"
  script_message *message; // the control's event text, parsed by the host
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(void *[2]) == 8, "8 reserved bytes");
static_assert(offsetof(control_record, panel) == 8, "panel at 8");
static_assert(offsetof(control_record, id) == 12, "id at 12");
static_assert(offsetof(control_record, message) == 16, "message at 16");
static_assert(sizeof(control_record) == 20, "20 bytes with 4-byte pointers");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(control_record, panel) == 16, "panel at 16");
static_assert(offsetof(control_record, id) == 24, "id at 24");
static_assert(offsetof(control_record, message) == 32, "message at 32");
static_assert(sizeof(control_record) == 40, "40 bytes with 8-byte pointers");
#endif

#endif
