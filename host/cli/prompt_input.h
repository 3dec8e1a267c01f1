// The prompt's line reader: line editing and history through libedit when the build has it and
// standard input is a terminal; plain lines otherwise.
#ifndef VORN_HOST_CLI_PROMPT_INPUT_H
#define VORN_HOST_CLI_PROMPT_INPUT_H

#include <string>

namespace vorn_host {

class prompt_input {
public:
  prompt_input();
  ~prompt_input();
  prompt_input(const prompt_input &) = delete;
  prompt_input &operator=(const prompt_input &) = delete;

  // Shows `prompt` and reads one line into `line`. False at the end of the input.
  bool read(const char *prompt, std::string &line);

private:
  bool editing_ = false;
};

} // namespace vorn_host

#endif
