// Force-included by check_msvc_sources.sh: the GNU-only keywords and builtins, poisoned, so that a use
// the platform's own compiler would reject fails here too (clang accepts them in MSVC mode). A use
// inside `#if defined(__GNUC__)` is skipped in MSVC mode and passes. The compiler's own headers come
// first: their macros may use these names.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#pragma clang poison __attribute__ __typeof__ __typeof __asm__ __extension__ __PRETTY_FUNCTION__
#pragma clang poison __builtin_expect __builtin_unreachable __builtin_trap __builtin_constant_p
#pragma clang poison __builtin_memcpy __builtin_memmove __builtin_memset __builtin_memcmp __builtin_strlen
#pragma clang poison __builtin_clz __builtin_ctz __builtin_popcount __builtin_bswap32 __builtin_bswap64
#pragma clang poison __builtin_add_overflow __builtin_sub_overflow __builtin_mul_overflow
#pragma clang poison __builtin_prefetch __builtin_assume_aligned __builtin_alloca
