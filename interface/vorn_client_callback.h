// The two-slot callback interface shared by a panel host and a script component.
//
// Both sides implement it: the host hands its own object to the component's export, and the export
// returns the component as one. The host calls the component's `callback` for every message (types
// in message_types.h); the component calls the host's `callback` with types 0 and 5 only.
//
// Ownership: neither side deletes the other's object, except that the host ends a component by
// deleting it through this interface, with `vorn_client_delete` below (the only way to do it).
// Threads: every call runs to completion on the caller's thread; no call is made from two threads
// at once on one object.
#ifndef VORN_CLIENT_CALLBACK_H
#define VORN_CLIENT_CALLBACK_H

class vorn_client_callback {
public:
  // Slot 0: the destructor. Deleting through the interface destroys the whole object.
  virtual ~vorn_client_callback() {}
  // Slot 1: one message. `data` and the result follow the table in message_types.h.
  virtual void *callback(void *data, int type) = 0;
};

// Ends a component: runs its destructor (which sends its last message) and frees it.
inline void vorn_client_delete(vorn_client_callback *object) { delete object; }

#endif
