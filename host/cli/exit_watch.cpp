#include "cli/exit_watch.h"

#include <iostream>

#ifndef _WIN32
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace vorn_host {

int watchedMain(int (*body)(int argc, char **argv), int argc, char **argv) {
  watchExit();
  const int status = body(argc, argv);
  std::cout.flush();
  noteEnd(status);
  return status;
}

#ifdef _WIN32
void watchExit() {}
void notePlace(const std::string &) {}
void noteEnd(int) {}
#else

namespace {
int channel = -1; // the child's end of the pipe to the watcher
pid_t watched = -1;
// The place the run last noted, shared between the two (the watcher reads it once the run ended).
const std::size_t placeRoom = 1024;
char *sharedPlace = nullptr;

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

// The status the run told it ends with (-1: none). False when the pipe holds anything else.
bool readTold(int fd, int &ended) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096;)
    text.append(buffer, static_cast<std::size_t>(n));
  ended = -1;
  int value = 0;
  char rest = 0;
  if (text.empty())
    return true;
  if (text.back() != '\n' || std::sscanf(text.c_str(), "end %d%c", &value, &rest) != 2 || rest != '\n' ||
      text != "end " + std::to_string(value) + "\n")
    return false;
  ended = value;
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
  int ended = -1;
  const bool clean = readTold(fd, ended);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string place = sharedPlace != nullptr && sharedPlace[0] != '\0'
                                ? " " + std::string(sharedPlace, strnlen(sharedPlace, placeRoom))
                                : std::string();
  std::string cause;
  if (!clean)
    cause = "something other than the host wrote into the pipe the run reports its end on; the run " +
            howItEnded(status);
  else if (ended >= 0 && code == ended)
    _exit(code);
  else if (ended >= 0)
    cause = "the process " + howItEnded(status) + " after the run had ended with status " +
            std::to_string(ended) + ": code of a loaded library ended it at exit";
  else if (code == 0)
    cause = "the component ended the process with status 0 (by _exit, which no exit hook sees)" + place +
            "; the run had not finished";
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
  void *page = mmap(nullptr, placeRoom, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  sharedPlace = page == MAP_FAILED ? nullptr : static_cast<char *>(page);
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

void notePlace(const std::string &place) {
  if (sharedPlace == nullptr)
    return;
  const std::size_t n = std::min(place.size(), placeRoom - 1);
  std::memcpy(sharedPlace, place.data(), n);
  sharedPlace[n] = '\0';
}

void noteEnd(int status) { tell("end", status); }

#endif

} // namespace vorn_host
