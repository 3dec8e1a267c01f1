// Message type numbers of the callback protocol, and who owns what each one carries.
#ifndef VORN_MESSAGE_TYPES_H
#define VORN_MESSAGE_TYPES_H

enum vorn_message_type {
  // Component to host. `data`: a NUL-terminated command text, owned by the component and valid only
  // during the call (the host copies what it keeps). Result: the host's answer, owned by the host.
  // Answers to "TG" and "XI" are handed back with type 5 before the command operation returns and
  // are never read afterwards; answers to "PS", "TP", "ET" and "AS" are never handed back.
  vorn_msg_command = 0,

  // Host to component. `data`: an opaque pointer-sized value owned by the host, valid during the call
  // only, never read. Result: null.
  vorn_msg_event1 = 1,

  // Host to component. `data`: a `control_record*` (control_record.h) owned by the host and valid
  // during the call only; the component keeps no pointer into it. Result: null.
  vorn_msg_control = 2,

  // Host to component. `data`: a NUL-terminated request text (may be null), owned by the host and
  // valid during the call only. Result: a reply block of exactly length + 1 bytes allocated by the
  // component, or null for an empty reply. The host hands the block back with type 5.
  vorn_msg_parent_request = 3,

  // Host to component. `data`: an integer carried in the pointer-sized datum itself. Result: null.
  vorn_msg_numbered_event = 4,

  // Both ways: a text handed back to the side that allocated it, which frees it. To the component:
  // a type-3 reply block (null does nothing). To the host: a "TG" or "XI" answer. Result: null/ignored.
  vorn_msg_release = 5,

  // Host to component. `data`: opaque as for type 1, never read. Result: null.
  vorn_msg_event6 = 6,

  // Host to component. `data`: opaque as for type 1, never read. Result: null.
  vorn_msg_event7 = 7,
};

// Any other type delivered to a component is ignored and answered with null.

#endif
