#include "cli/prompt_input.h"

#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#ifdef VORN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace vorn_host {

namespace {

#ifdef _WIN32
volatile LONG interrupted = 0;

BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT)
    return FALSE;
  InterlockedExchange(&interrupted, 1);
  return TRUE;
}

// Ctrl-C is caught while one line is read.
class catching_interrupt {
public:
  catching_interrupt() {
    InterlockedExchange(&interrupted, 0);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
  }
  ~catching_interrupt() { SetConsoleCtrlHandler(onConsoleControl, FALSE); }
  bool caught() const { return InterlockedCompareExchange(&interrupted, 0, 0) != 0; }
};
#else
// SIGINT's handler writes into this pipe, which the reader waits on beside standard input.
int wakeRead = -1, wakeWrite = -1;
volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) {
  const int saved = errno;
  interrupted = 1;
  const char byte = 0;
  if (write(wakeWrite, &byte, 1) < 0) {
    // the pipe is full: a wake-up is there already
  }
  errno = saved;
}

// Standard input, or a terminal on it opened again without blocking. A terminal's input can be
// emptied between poll and read: Ctrl-C's signal flushes it. A blocking read would then wait for the
// next key with the signal already handled (seen under load: the prompt hung on Ctrl-C); this one
// goes back to poll and sees the signal. A terminal has no file offset, so a second open of it reads
// the same input; a pipe or a file is read as it is.
int input = STDIN_FILENO;

void openInput() {
  if (input != STDIN_FILENO || isatty(STDIN_FILENO) == 0)
    return;
  if (const char *name = ttyname(STDIN_FILENO)) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
      input = fd;
  }
}

void openWakePipe() {
  int ends[2];
  if (wakeRead >= 0 || pipe(ends) != 0)
    return;
  for (int end : ends) {
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  wakeRead = ends[0];
  wakeWrite = ends[1];
}

// SIGINT is caught while one line is read, unless it was ignored when the program started.
class catching_interrupt {
public:
  catching_interrupt() {
    interrupted = 0;
    char drained[64];
    while (wakeRead >= 0 && ::read(wakeRead, drained, sizeof drained) > 0) {
    }
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
    if (previous_.sa_handler == SIG_IGN)
      sigaction(SIGINT, &previous_, nullptr);
  }
  ~catching_interrupt() { sigaction(SIGINT, &previous_, nullptr); }
  bool caught() const { return interrupted != 0; }

private:
  struct sigaction previous_ {};
};

// One byte of standard input; -1 at its end, on an error, or when SIGINT came.
int nextByte() {
  for (;;) {
    if (interrupted)
      return -1;
    pollfd ready[2] = {{input, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    if (poll(ready, wakeRead >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR)
        continue;
      return -1;
    }
    if (ready[1].revents != 0)
      continue; // the handler set `interrupted`
    unsigned char byte = 0;
    const ssize_t got = ::read(input, &byte, 1);
    if (got == 1)
      return byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      continue;
    return -1;
  }
}
#endif

#ifdef VORN_HAVE_LIBEDIT
int editingByte(FILE *) { return nextByte(); }
#endif

} // namespace

prompt_input::prompt_input() {
#ifndef _WIN32
  openWakePipe();
  openInput();
#endif
#if defined(VORN_HAVE_LIBEDIT)
  editing_ = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
  if (editing_) {
    rl_getc_function = editingByte; // before libedit starts (using_history starts it)
    rl_catch_signals = 0;           // SIGINT is this reader's alone
    using_history();
  }
#endif
}

prompt_input::~prompt_input() = default;

prompt_read prompt_input::read(const char *prompt, std::string &line) {
  catching_interrupt interrupt;
#ifdef VORN_HAVE_LIBEDIT
  if (editing_) {
    std::cout.flush();
    char *text = readline(prompt);
    if (interrupt.caught()) {
      std::free(text); // what was typed before Ctrl-C, if libedit gave it
      std::cout << "^C\n";
      return prompt_read::cancelled;
    }
    if (text == nullptr)
      return prompt_read::end;
    line = text;
    std::free(text);
    if (!line.empty())
      add_history(line.c_str());
    return prompt_read::line;
  }
#endif
  std::cout << prompt << std::flush;
#ifdef _WIN32
  if (std::getline(std::cin, line))
    return prompt_read::line;
  // Ctrl-C ends the console read at once, but its handler runs on a thread of its own: give it a
  // moment before taking the failed read for the end of the input.
  for (int wait = 0; wait < 20 && !interrupt.caught(); ++wait)
    Sleep(10);
  if (!interrupt.caught())
    return prompt_read::end;
  std::cin.clear();
  std::cout << '\n';
  return prompt_read::cancelled;
#else
  const prompt_read got = readPlain(line);
  if (got == prompt_read::cancelled)
    std::cout << '\n'; // the terminal showed ^C; the next prompt goes on a line of its own
  return got;
#endif
}

prompt_read prompt_input::readPlain(std::string &line) {
#ifdef _WIN32
  return std::getline(std::cin, line) ? prompt_read::line : prompt_read::end;
#else
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      pending_.erase(0, end + 1);
      return prompt_read::line;
    }
    const int byte = nextByte();
    if (byte >= 0) {
      pending_ += static_cast<char>(byte);
      continue;
    }
    if (interrupted) {
      pending_.clear(); // the terminal dropped the line typed so far
      return prompt_read::cancelled;
    }
    if (pending_.empty())
      return prompt_read::end;
    line.swap(pending_); // a last line without its line end
    pending_.clear();
    return prompt_read::line;
  }
#endif
}

} // namespace vorn_host
