#include "cli/exit_watch.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace vorn_host {

#ifdef _WIN32
void watchExit() {}
void noteUnloading(int) {}
void noteEnd(int) {}
#else

namespace {
int channel = -1; // the child's end of the pipe to the watcher
pid_t watched = -1;

void tell(const char *what, int status) {
  if (channel < 0)
    return;
  char line[48];
  const int n = std::snprintf(line, sizeof line, "%s %d\n", what, status);
  if (n > 0 && write(channel, line, static_cast<std::size_t>(n)) < 0) {
  }
}

void passOn(int signal) {
  if (watched > 0)
    kill(watched, signal);
}

// The terminal's keys reach the run as well (the whole foreground group gets them): only a signal
// sent to this process by another one is passed on.
void passOnIfSent(int signal, siginfo_t *info, void *) {
  if (info != nullptr && info->si_code == SI_USER)
    passOn(signal);
}

// What the run told: -1 when it did not. False when the pipe holds anything else.
bool readTold(int fd, int &unloading, int &ended) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096;)
    text.append(buffer, static_cast<std::size_t>(n));
  unloading = ended = -1;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      return false;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    int value = 0;
    char word[16] = {}, rest = 0;
    if (std::sscanf(line.c_str(), "%15s %d%c", word, &value, &rest) != 2)
      return false;
    if (std::strcmp(word, "unloading") == 0 && unloading < 0 && ended < 0)
      unloading = value;
    else if (std::strcmp(word, "end") == 0 && ended < 0)
      ended = value;
    else
      return false;
  }
  return true;
}

std::string howItEnded(int status) {
  if (WIFSIGNALED(status))
    return "was killed by signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// The watcher: waits for the run and ends as it should have.
[[noreturn]] void watch(pid_t child, int fd) {
  watched = child;
  struct sigaction keys {};
  keys.sa_sigaction = passOnIfSent; // the prompt cancels a line on Ctrl-C; this process goes on
  keys.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&keys.sa_mask);
  sigaction(SIGINT, &keys, nullptr);
  sigaction(SIGQUIT, &keys, nullptr);
  std::signal(SIGTERM, passOn);
  std::signal(SIGHUP, passOn);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Not waited for: a process the component started may hold the pipe open.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  int unloading = -1, ended = -1;
  const bool clean = readTold(fd, unloading, ended);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string cause;
  if (!clean)
    cause = "something other than the host wrote into the pipe the run reports its end on; the run " +
            howItEnded(status);
  else if (ended >= 0 && code == ended)
    _exit(code);
  else if (ended >= 0)
    cause = "the process " + howItEnded(status) + " after the run had ended with status " +
            std::to_string(ended) + ": code of a loaded library ended it at exit";
  else if (unloading >= 0)
    cause = "the component's library ended the process (it " + howItEnded(status) +
            ") while it was deleted and unloaded, after the run's summary (status " +
            std::to_string(unloading) + ")";
  else if (code == 0)
    cause = "the component ended the process with status 0 (_exit or a thread) before the run had finished; "
            "no summary was written";
  else if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL); // ended as the run did
    kill(getpid(), WTERMSIG(status));
    _exit(1);
  } else {
    _exit(code); // a failure the run, or its fault report, has said already
  }
  const std::string line = "vorn-host: " + cause + "\n";
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
  }
  _exit(code > 0 ? code : 1);
}
} // namespace

void watchExit() {
  int fds[2];
  if (pipe(fds) != 0)
    return;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  std::fflush(nullptr); // nothing buffered is written twice
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (child > 0) {
    close(fds[1]);
    watch(child, fds[0]);
  }
  close(fds[0]);
  channel = fds[1];
#ifdef __linux__
  // A watcher killed outright (a test's timeout) takes the run with it.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
    _exit(1);
#else
  (void)parent;
#endif
}

void noteUnloading(int status) { tell("unloading", status); }

void noteEnd(int status) { tell("end", status); }

#endif

} // namespace vorn_host
