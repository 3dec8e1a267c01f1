// `vorn-host run`'s prompt: the session steps typed one at a time, with the prompt's own words.
#ifndef VORN_HOST_CLI_PROMPT_H
#define VORN_HOST_CLI_PROMPT_H

#include <ostream>
#include <string>

#include "session/session_runner.h"

namespace vorn_host {

// What the prompt says before the component is created: how to begin, how to read the transcript.
void writePromptGreeting(std::ostream &out);

// Reads steps until "quit" or the end of the input (Ctrl-D) and carries them out with `runner`
// (started); Ctrl-C drops the line being typed and asks again. `path` is the component's directory.
// The transcript shows every error once, so the runner's error stream should discard. Returns the
// summary (finish()).
run_summary runPrompt(session_runner &runner, const std::string &path, std::ostream &out);

} // namespace vorn_host

#endif
