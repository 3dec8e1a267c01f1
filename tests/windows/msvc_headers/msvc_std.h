// Shared by the stand-in headers: the C runtime functions the sources call, as the platform's
// C runtime declares them (cdecl, C linkage).
#ifndef VORN_MSVC_STD_H
#define VORN_MSVC_STD_H

#include <stddef.h>

extern "C" {
void *__cdecl malloc(size_t size);
void *__cdecl calloc(size_t count, size_t size);
void *__cdecl realloc(void *block, size_t size);
void __cdecl free(void *block);
void __cdecl abort(void);

void *__cdecl memcpy(void *to, const void *from, size_t n);
void *__cdecl memmove(void *to, const void *from, size_t n);
void *__cdecl memset(void *to, int value, size_t n);
int __cdecl memcmp(const void *a, const void *b, size_t n);
size_t __cdecl strlen(const char *text);
size_t __cdecl strcspn(const char *text, const char *reject);
int __cdecl strcmp(const char *a, const char *b);
}

// C++ gives memchr a const and a non-const overload.
extern "C" const void *__cdecl memchr(const void *block, int value, size_t n);
extern "C++" inline void *__cdecl memchr(void *block, int value, size_t n) {
  const void *found = memchr(static_cast<const void *>(block), value, n);
  return const_cast<void *>(found);
}

#endif
