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
// Nesting, which call may be made from inside which:
// - from inside the host's call of the component's `callback` (types 1 to 7), the component may call
//   the host's `callback` (a command with type 0, a hand-back with type 5) any number of times;
// - from inside its answer to a command, the host may deliver further messages to the component
//   (an event inside a command's answer), which then nest the same way;
// - the host never deletes a component from inside any call of that same component, nor calls it
//   while the component sends "AS" from its destructor (host_commands.h has the commands).
#ifndef VORN_CLIENT_CALLBACK_H
#define VORN_CLIENT_CALLBACK_H

#if defined(_WIN32) && !defined(_MSC_VER)
// A GNU compiler on Windows: hosts there are built with the platform's own compiler, whose ABI gives
// the destructor one slot (the scalar deleting destructor, taking a flags word) and puts `callback`
// in slot 1. GNU compilers give a virtual destructor two slots, so the interface spells the MSVC
// slots out and declares the real destructor after them, where no host looks.
class vorn_client_callback {
public:
  // Slot 0: what the host calls to delete. Bit 0 of `flags` frees the memory as well.
  virtual void *vorn_scalar_deleting_destructor(unsigned int flags) {
    if (flags & 1u)
      delete this;
    else
      this->~vorn_client_callback();
    return this;
  }
  // Slot 1: one message. `data` and the result follow the table in message_types.h.
  virtual void *callback(void *data, int type) = 0;
  virtual ~vorn_client_callback() {}
};

// Ends a component the way a host does: through slot 0. Runs its destructor (which sends its last
// message) and frees it.
inline void vorn_client_delete(vorn_client_callback *object) { object->vorn_scalar_deleting_destructor(1u); }

#else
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

#endif
