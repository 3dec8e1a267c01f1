// The platform's debug output: the one place the helper writes anything outside the protocol.
#ifndef VORN_DEBUG_OUTPUT_H
#define VORN_DEBUG_OUTPUT_H

// Writes `text` exactly as given, no line end added, in one write: OutputDebugStringA on Windows,
// standard error elsewhere.
void vorn_debug_output(const char *text, unsigned length);

#endif
