#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

bool canRunApart() { return true; }

namespace {

bool writeAll(int fd, const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string howItEnded(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char *name = strsignal(sig);
    return "was killed by signal " + std::to_string(sig) +
           (name ? std::string(" (") + name + ")" : std::string());
  }
  if (WIFEXITED(status))
    return "exited on its own with status " + std::to_string(WEXITSTATUS(status));
  return "ended abnormally";
}

// A page shared with every child forked after it was made: the child's last noted activity.
const std::size_t activitySize = 4096;
char *activityPage() {
  static char *page = [] {
    void *p = mmap(nullptr, activitySize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? static_cast<char *>(nullptr) : static_cast<char *>(p);
  }();
  return page;
}

} // namespace

void noteActivity(const std::string &what) {
  if (char *page = activityPage()) {
    const std::size_t n = what.size() < activitySize - 1 ? what.size() : activitySize - 1;
    std::memcpy(page, what.data(), n);
    page[n] = '\0';
  }
}

bool runApart(const std::function<std::string()> &work, std::string &output, std::string &crash,
              unsigned long seconds) {
  int fds[2];
  if (pipe(fds) != 0) {
    crash = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  noteActivity("");
  std::fflush(nullptr); // nothing buffered is written twice
  const pid_t child = fork();
  if (child < 0) {
    crash = std::string("cannot fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    if (seconds != 0)
      setpgid(0, 0); // a group of its own, for the children it forks to be killed with it
    close(fds[0]);
    const bool written = writeAll(fds[1], work());
    std::fflush(nullptr);
    _exit(written ? 0 : 120);
  }
  close(fds[1]);
  if (seconds != 0)
    setpgid(child, child); // also here: whichever of the two runs first
  output.clear();
  char buffer[4096];
  bool timedOut = false;
  const long long deadline =
      seconds == 0 ? 0 : static_cast<long long>(time(nullptr)) + static_cast<long long>(seconds);
  for (;;) {
    if (seconds != 0) {
      pollfd p{fds[0], POLLIN, 0};
      const long long left = deadline - static_cast<long long>(time(nullptr));
      if (left <= 0 || (poll(&p, 1, static_cast<int>(left < 60 ? left * 1000 : 60000)) == 0 &&
                        static_cast<long long>(time(nullptr)) >= deadline)) {
        kill(-child, SIGKILL);
        timedOut = true;
        break;
      }
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
    }
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  crash =
      timedOut ? "ran out of time (" + std::to_string(seconds) + " s) and was killed" : howItEnded(status);
  if (activityPage() != nullptr && activityPage()[0] != '\0')
    crash += " while " + std::string(activityPage());
  return false;
}

void discardDebugOutput() {
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
}

bool runSelf(const std::string &, std::string &, std::string &crash, unsigned long) {
  crash = "not used on this platform";
  return false;
}

void prepareChild(const std::string &) {}

std::string quoteArgument(const std::string &a) { return a; }

} // namespace check
} // namespace vorn_host
