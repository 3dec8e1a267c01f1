// POSIX: a job runs in a forked child, which writes its framed end to a pipe; its standard output and
// error go to a temporary file when captured; what it is doing is kept in a page shared with it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/mman.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include "check/jobs.h"
#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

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

std::string signalWords(int sig) {
  std::string name;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
  if (const char *abbrev = sigabbrev_np(sig))
    name = std::string("SIG") + abbrev;
#endif
  if (name.empty())
    name = "signal " + std::to_string(sig);
  const char *text = strsignal(sig);
  return "was killed by " + name + (text ? std::string(" (") + text + ")" : std::string());
}

// A page shared with every child forked after it was made: the last activity, then the verdict.
const std::size_t pageSize = 4096, verdictAt = 3072;
char *sharedPage() {
  static char *page = [] {
    void *p = mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? static_cast<char *>(nullptr) : static_cast<char *>(p);
  }();
  return page;
}

void putText(std::size_t at, std::size_t room, const char *text, std::size_t n) {
  if (char *page = sharedPage()) {
    if (n > room - 1)
      n = room - 1;
    std::memcpy(page + at, text, n);
    page[at + n] = '\0';
  }
}

std::string readFrom(FILE *f) {
  std::string out;
  if (f == nullptr)
    return out;
  std::fflush(f);
  std::rewind(f);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out.append(buffer, n);
  return out;
}

} // namespace

void noteActivity(const std::string &what) { putText(0, verdictAt, what.data(), what.size()); }

void noteVerdict(const char *rule) { putText(verdictAt, pageSize - verdictAt, rule, std::strlen(rule)); }

apart_end runApart(const check_options &o, const apart_job &job, unsigned long seconds, bool capture) {
  apart_end end;
  int fds[2];
  if (pipe(fds) != 0) {
    end.words = std::string("could not be started: no pipe: ") + std::strerror(errno);
    return end;
  }
  FILE *captured = capture ? std::tmpfile() : nullptr;
  noteActivity("");
  noteVerdict("");
  std::fflush(nullptr); // nothing buffered is written twice
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    end.words = std::string("could not be started: cannot fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    if (captured)
      std::fclose(captured);
    return end;
  }
  if (child == 0) {
#ifdef __linux__
    // A checker killed outright takes its job with it, rather than leaving it running on its own.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
      _exit(121);
#else
    (void)parent;
#endif
    if (seconds != 0)
      setpgid(0, 0); // a group of its own, for the children it forks to be killed with it
    close(fds[0]);
    if (captured != nullptr) {
      dup2(fileno(captured), STDOUT_FILENO);
      dup2(fileno(captured), STDERR_FILENO);
    }
    const std::string framed = runJobFramed(o, job);
    std::fflush(nullptr);
    _exit(writeAll(fds[1], framed) ? 0 : 120);
  }
  close(fds[1]);
  if (seconds != 0)
    setpgid(child, child); // also here: whichever of the two runs first
  std::string framed;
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
    framed.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (char *page = sharedPage()) {
    end.activity = page;
    end.verdict = page + verdictAt;
  }
  end.captured = readFrom(captured);
  if (captured)
    std::fclose(captured);
  if (timedOut) {
    end.ended = apart_end::how::timed_out;
    end.words = "ran out of time (" + std::to_string(seconds) + " s) and was killed";
  } else if (WIFSIGNALED(status)) {
    end.ended = apart_end::how::signalled;
    end.code = WTERMSIG(status);
    end.words = signalWords(end.code);
  } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0 && unframe(framed, end))) {
    end.ended = apart_end::how::exited;
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.words = "ended the process with exit status " + std::to_string(end.code);
  }
  return end;
}

int serveJob(const check_options &o) {
  FILE *in = std::fopen(o.jobInput.c_str(), "rb");
  apart_job job{o.job, readFrom(in)};
  if (in)
    std::fclose(in);
  const std::string framed = runJobFramed(o, job);
  std::fflush(nullptr);
  FILE *out = std::fopen(o.resultFile.c_str(), "wb");
  const bool ok = out && std::fwrite(framed.data(), 1, framed.size(), out) == framed.size();
  if (out)
    std::fclose(out);
  return ok ? 0 : 2;
}

} // namespace check
} // namespace vorn_host
