#include "debug_output.h"

#ifdef _WIN32
#include <windows.h>

void vorn_debug_output(const char *text, unsigned) { OutputDebugStringA(text); }
#else
#include <unistd.h>

void vorn_debug_output(const char *text, unsigned length) {
  // One write so that the text is not interleaved with other output; a short write is not retried
  // (diagnostics must never block or fail the host).
  ssize_t written = ::write(STDERR_FILENO, text, length);
  (void)written;
}
#endif
