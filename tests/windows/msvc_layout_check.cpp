// The interface headers as a compiler in MSVC mode sees them for 32-bit Windows, the host's side of
// the boundary: they compile with no C++ library at all, and their layout assertions hold there.
#include "control_record.h"
#include "message_types.h"
#include "script_message.h"
#include "vorn_client_callback.h"

// The headers assert the fixed offsets for 4-byte pointers; make sure that is the branch taken here.
static_assert(sizeof(void *) == 4 && UINTPTR_MAX == 0xFFFFFFFFu, "a 32-bit target");
static_assert(sizeof(control_record) == 20, "control_record ends after the message pointer");
static_assert(sizeof(vorn_client_callback) == sizeof(void *), "the interface holds only its vtable pointer");
