// The interface headers as a compiler in MSVC mode sees them for 32- and 64-bit Windows, the host's side of
// the boundary: they compile with no C++ library at all, and their layout assertions hold there.
#include "control_record.h"
#include "message_types.h"
#include "script_message.h"
#include "vorn_client_callback.h"

// The headers assert the offsets for the target's pointer size; make sure one of their branches is taken.
#if defined(_M_IX86)
static_assert(sizeof(void *) == 4 && UINTPTR_MAX == 0xFFFFFFFFu, "a 32-bit target");
static_assert(sizeof(control_record) == 20, "control_record ends after the message pointer");
#elif defined(_M_X64)
static_assert(sizeof(void *) == 8 && UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu, "a 64-bit target");
static_assert(sizeof(control_record) == 40, "control_record ends after the message pointer");
#else
#error "an MSVC target for x86 or x64"
#endif
static_assert(sizeof(vorn_client_callback) == sizeof(void *), "the interface holds only its vtable pointer");
