// The prompt's line reader: line editing and history through libedit when the build has it and
// standard input and output are terminals; plain lines otherwise. Ctrl-C while a line is typed
// cancels that line, as shells do (SIGINT is caught only while reading; during a step it ends the
// program as before); the end of the input (Ctrl-D) ends the prompt.
#ifndef VORN_HOST_CLI_PROMPT_INPUT_H
#define VORN_HOST_CLI_PROMPT_INPUT_H

#include <string>

namespace vorn_host {

enum class prompt_read {
  line,      // a line was read into `line`
  cancelled, // Ctrl-C: the line typed so far is dropped
  end        // the end of the input
};

class prompt_input {
public:
  prompt_input();
  ~prompt_input();
  prompt_input(const prompt_input &) = delete;
  prompt_input &operator=(const prompt_input &) = delete;

  // Shows `prompt` and reads one line into `line`.
  prompt_read read(const char *prompt, std::string &line);

private:
  // A line without editing: from standard input's bytes, those after it kept for the next call.
  prompt_read readPlain(std::string &line);

  bool editing_ = false;
  std::string pending_; // bytes read past the last line
};

} // namespace vorn_host

#endif
