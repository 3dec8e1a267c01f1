// The platform's debug output: the one place the helper writes anything outside the protocol.
#ifndef VORN_DEBUG_OUTPUT_H
#define VORN_DEBUG_OUTPUT_H

// Writes `text` exactly as given, no line end added: OutputDebugStringA on Windows, standard error
// elsewhere. Never blocks, fails or signals the host: off Windows only what standard error takes at
// once is written (in one write when it takes it all) and the rest is dropped; SIGPIPE is kept from
// the process and errno is left as it was.
void vorn_debug_output(const char *text, unsigned length);

#endif
