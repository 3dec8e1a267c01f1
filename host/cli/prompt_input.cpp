#include "cli/prompt_input.h"

#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#ifdef VORN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace vorn_host {

prompt_input::prompt_input() {
#if defined(VORN_HAVE_LIBEDIT)
  editing_ = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
  if (editing_)
    using_history();
#endif
}

prompt_input::~prompt_input() = default;

bool prompt_input::read(const char *prompt, std::string &line) {
#ifdef VORN_HAVE_LIBEDIT
  if (editing_) {
    std::cout.flush();
    char *text = readline(prompt);
    if (text == nullptr)
      return false;
    line = text;
    std::free(text);
    if (!line.empty())
      add_history(line.c_str());
    return true;
  }
#endif
  std::cout << prompt << std::flush;
  return static_cast<bool>(std::getline(std::cin, line));
}

} // namespace vorn_host
