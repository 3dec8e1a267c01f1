// POSIX: a job runs in a forked process under a supervisor that ends every process the job starts:
//
//   checker -- keeper -- supervisor -- job
//
// On Linux the keeper makes a user and PID namespace where the system lets it; the supervisor is then
// the namespace's first process, whose end the kernel follows by killing every process in it. Where
// no namespace can be made, the keeper is the supervisor itself: a subreaper, which inherits every
// orphan below it and kills what is left when the job ends; the checker, a subreaper too, kills what
// outlives a keeper killed on a timeout. The supervisor passes the job's wait status to the checker.
//
// The job's end comes back over a channel the component cannot reach before its check has run: when
// its work is done the job asks, on a socket it was given, for a pipe and a token that exist only from
// then on (the checker makes them on the request and passes the pipe as a descriptor); the end is
// taken only sealed with that token and followed by the job's own exit, status 0. Anything else
// written on the socket makes the checker refuse the job's end. The component's output comes through
// a pipe, kept head and tail as it arrives. What the job is doing is kept in a page shared with it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#ifdef __linux__
#include <sched.h>
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "check/jobs.h"
#include "check/kept_output.h"
#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

namespace {

// What the job sends when its work is done, and the most a job's sealed end may hold.
const char channelRequest[] = "vorn-check: the channel for the end, please";
const std::size_t resultLimit = 256u * 1024u * 1024u;

bool writeAll(int fd, const char *data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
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

// The children of this process, from /proc; false when /proc cannot list them in this process's
// own numbering (no /proc, or one mounted for another PID namespace than the one the process is in).
bool listChildren(std::vector<pid_t> &children) {
  char self[32] = {};
  if (readlink("/proc/self", self, sizeof self - 1) <= 0 || std::atol(self) != static_cast<long>(getpid()))
    return false;
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr)
    return false;
  bool listed = false;
  while (const dirent *task = readdir(tasks)) {
    if (task->d_name[0] == '.')
      continue;
    const std::string file = std::string("/proc/self/task/") + task->d_name + "/children";
    if (FILE *list = std::fopen(file.c_str(), "r")) {
      listed = true;
      for (long pid = 0; std::fscanf(list, "%ld", &pid) == 1;)
        children.push_back(static_cast<pid_t>(pid));
      std::fclose(list);
    }
  }
  closedir(tasks);
  return listed;
}

// Kills every child of this process and reaps it, until none is left: for a subreaper, whose
// children include every orphan below it. Without a list of its children, reaps only what ended.
void endDescendants() {
  for (;;) {
    std::vector<pid_t> children;
    if (!listChildren(children)) {
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      return;
    }
    if (children.empty())
      return;
    for (pid_t p : children)
      kill(p, SIGKILL);
    for (pid_t p : children)
      while (waitpid(p, nullptr, 0) < 0 && errno == EINTR) {
      }
  }
}

#ifdef __linux__
bool writeFile(const char *file, const char *text) {
  const int fd = open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool ok = writeAll(fd, text, std::strlen(text));
  close(fd);
  return ok;
}

// A user and a PID namespace for the children this process forks from now on, where the system
// allows one (it may not: a container, a setting); the user keeps its own ids inside.
bool newNamespaces() {
  const unsigned uid = getuid(), gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
    return false;
  char map[64];
  std::snprintf(map, sizeof map, "%u %u 1\n", uid, uid);
  writeFile("/proc/self/uid_map", map);
  writeFile("/proc/self/setgroups", "deny\n");
  std::snprintf(map, sizeof map, "%u %u 1\n", gid, gid);
  writeFile("/proc/self/gid_map", map);
  return true;
}
#endif

// fork(), the child tied to its parent: killed when the parent ends (Linux), so that a checker killed
// outright takes its job with it. With `sameNamespace`, a parent that ended before the tie was made
// ends the child at once.
pid_t forkTied(bool sameNamespace) {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
#ifdef __linux__
    if (prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(SIGKILL), 0UL, 0UL, 0UL) != 0 ||
        (sameNamespace && getppid() != parent))
      _exit(121);
#else
    (void)parent;
    (void)sameNamespace;
#endif
  }
  return child;
}

// Asks the checker, on `control`, for the channel of the end: a token and a pipe's writing end.
bool askForChannel(int control, std::string &token, int &result) {
  if (send(control, channelRequest, sizeof channelRequest - 1, MSG_NOSIGNAL) < 0)
    return false;
  char text[128];
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))];
  iovec part{text, sizeof text};
  msghdr m{};
  m.msg_iov = &part;
  m.msg_iovlen = 1;
  m.msg_control = room;
  m.msg_controllen = sizeof room;
  ssize_t n = 0;
  while ((n = recvmsg(control, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  const cmsghdr *c = n > 0 ? CMSG_FIRSTHDR(&m) : nullptr;
  if (c == nullptr || c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
    return false;
  std::memcpy(&result, CMSG_DATA(c), sizeof result);
  token.assign(text, static_cast<std::size_t>(n));
  return true;
}

// Hands the job its channel: the token and the pipe's writing end. Gives the reading end.
int handChannel(int control, const std::string &token) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return -1;
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  iovec part{const_cast<char *>(token.data()), token.size()};
  msghdr m{};
  m.msg_iov = &part;
  m.msg_iovlen = 1;
  m.msg_control = room;
  m.msg_controllen = sizeof room;
  cmsghdr *c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fds[1], sizeof(int));
  const bool sent = sendmsg(control, &m, MSG_NOSIGNAL) == static_cast<ssize_t>(token.size());
  close(fds[1]);
  if (!sent) {
    close(fds[0]);
    return -1;
  }
  return fds[0];
}

// The job's process: the work, then its end through the channel asked for only now, then _exit.
[[noreturn]] void runTheJob(const check_options &o, const apart_job &job, int control) {
  const std::string framed = runJobFramed(o, job);
  std::fflush(nullptr);
  std::string token;
  int result = -1;
  if (!askForChannel(control, token, result))
    _exit(119);
  const std::string end = sealed(token, framed);
  const bool written = writeAll(result, end.data(), end.size());
  close(result);
  _exit(written ? 0 : 120);
}

// Forks the job and waits for it, reaping whatever else comes to it meanwhile; then, as a
// subreaper, kills what is left; then writes the job's wait status to `status`.
[[noreturn]] void supervise(const check_options &o, const apart_job &job, int control, int output, int status,
                            bool subreaper) {
  const pid_t worker = forkTied(true);
  if (worker == 0) {
    close(status);
    if (output >= 0) {
      dup2(output, STDOUT_FILENO);
      dup2(output, STDERR_FILENO);
      close(output);
    }
    runTheJob(o, job, control);
  }
  close(control);
  if (output >= 0)
    close(output);
  int workerStatus = 0;
  bool ended = false;
  while (worker > 0) {
    int w = 0;
    const pid_t p = waitpid(-1, &w, 0);
    if (p == worker) {
      workerStatus = w;
      ended = true;
      break;
    }
    if (p < 0 && errno != EINTR)
      break;
  }
  if (subreaper)
    endDescendants();
  if (ended)
    writeAll(status, reinterpret_cast<const char *>(&workerStatus), sizeof workerStatus);
  _exit(worker > 0 ? 0 : 122);
}

// The keeper: a namespace for the supervisor where one can be made, else the supervisor itself.
[[noreturn]] void keep(const check_options &o, const apart_job &job, int control, int output, int status) {
#ifdef __linux__
  const char *namespaces = std::getenv("VORN_CHECK_NAMESPACES"); // "off": as where they are refused
  if (!(namespaces != nullptr && std::strcmp(namespaces, "off") == 0) && newNamespaces()) {
    const pid_t first = forkTied(false); // the namespace's first process: its parent is outside
    if (first == 0) {
      supervise(o, job, control, output, status, false);
    }
    close(control);
    close(status);
    if (output >= 0)
      close(output);
    int w = 0;
    while (first > 0 && waitpid(first, &w, 0) < 0 && errno == EINTR) {
    }
    _exit(first > 0 && WIFEXITED(w) ? WEXITSTATUS(w) : 123);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL);
#endif
  supervise(o, job, control, output, status, true);
}

// The checker's side of one job: what came back on each channel.
struct job_channels {
  int control = -1, result = -1, output = -1, status = -1;
  std::string token, sealedEnd, statusBytes;
  kept_output output_kept;
  bool tampered = false; // something other than the job's request came on the control socket
  bool oversized = false;

  void closeAll() {
    for (int *fd : {&control, &result, &output, &status})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }
  // Reads what is there on `fd`; closes it at its end. False when it ended.
  bool take(int &fd, std::string *into, kept_output *kept) {
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      return true;
    if (n <= 0) {
      close(fd);
      fd = -1;
      return false;
    }
    if (kept != nullptr)
      kept->add(buffer, static_cast<std::size_t>(n));
    else if (into->size() + static_cast<std::size_t>(n) > resultLimit)
      oversized = true;
    else
      into->append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  void onControl() {
    char text[sizeof channelRequest + 64];
    const ssize_t n = recv(control, text, sizeof text, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      return;
    if (n <= 0) {
      close(control);
      control = -1;
      return;
    }
    const bool request = static_cast<std::size_t>(n) == sizeof channelRequest - 1 &&
                         std::memcmp(text, channelRequest, sizeof channelRequest - 1) == 0;
    if (!request || tampered || !token.empty()) {
      tampered = true; // no end is taken from this job; its request, if any, goes unanswered
      close(control);
      control = -1;
      if (result >= 0) {
        close(result);
        result = -1;
      }
      return;
    }
    token = freshToken();
    result = handChannel(control, token);
  }
};

} // namespace

void noteActivity(const std::string &what) { putText(0, verdictAt, what.data(), what.size()); }

void noteVerdict(const char *rule) { putText(verdictAt, pageSize - verdictAt, rule, std::strlen(rule)); }

apart_end runApart(const check_options &o, const apart_job &job, unsigned long seconds, bool capture) {
  apart_end end;
  int control[2], status[2], output[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0) {
    end.words = std::string("could not be started: no socket: ") + std::strerror(errno);
    return end;
  }
  if (pipe2(status, O_CLOEXEC) != 0 || (capture && pipe2(output, O_CLOEXEC) != 0)) {
    end.words = std::string("could not be started: no pipe: ") + std::strerror(errno);
    for (int fd : {control[0], control[1], status[0], status[1], output[0], output[1]})
      if (fd >= 0)
        close(fd);
    return end;
  }
#ifdef __linux__
  static const bool reaper =
      prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL) == 0; // for what a killed keeper leaves
  (void)reaper;
#endif
  noteActivity("");
  noteVerdict("");
  std::fflush(nullptr); // nothing buffered is written twice
  const pid_t keeper = forkTied(true);
  if (keeper == 0) {
    if (seconds != 0)
      setpgid(0, 0); // a group of its own, for the children it forks to be killed with it
    close(control[0]);
    close(status[0]);
    if (output[0] >= 0)
      close(output[0]);
    keep(o, job, control[1], output[1], status[1]);
  }
  job_channels c;
  c.control = control[0];
  c.status = status[0];
  c.output = output[0];
  close(control[1]);
  close(status[1]);
  if (output[1] >= 0)
    close(output[1]);
  if (keeper < 0) {
    end.words = std::string("could not be started: cannot fork: ") + std::strerror(errno);
    c.closeAll();
    return end;
  }
  if (seconds != 0)
    setpgid(keeper, keeper); // also here: whichever of the two runs first
  bool timedOut = false;
  const long long deadline =
      seconds == 0 ? 0 : static_cast<long long>(time(nullptr)) + static_cast<long long>(seconds);
  // Until the supervisor has ended (its end of the status pipe closes), and the end is read whole.
  while (c.status >= 0 || c.result >= 0) {
    pollfd p[4];
    int *which[4];
    nfds_t n = 0;
    for (int *fd : {&c.control, &c.result, &c.output, &c.status})
      if (*fd >= 0) {
        p[n] = pollfd{*fd, POLLIN, 0};
        which[n++] = fd;
      }
    int wait = -1;
    if (seconds != 0 && !timedOut) {
      const long long left = deadline - static_cast<long long>(time(nullptr));
      if (left <= 0) {
        kill(-keeper, SIGKILL);
        kill(keeper, SIGKILL);
        timedOut = true;
        continue;
      }
      wait = static_cast<int>(left < 60 ? left * 1000 : 60000);
    }
    const int ready = poll(p, n, wait);
    if (ready < 0 && errno != EINTR)
      break;
    for (nfds_t i = 0; ready > 0 && i < n; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      int &fd = *which[i];
      if (&fd == &c.control)
        c.onControl();
      else if (&fd == &c.output)
        c.take(fd, nullptr, &c.output_kept);
      else
        c.take(fd, &fd == &c.status ? &c.statusBytes : &c.sealedEnd, nullptr);
    }
    if (c.status < 0 && c.result >= 0 && timedOut)
      break; // killed: what the job had not finished writing does not count
  }
  int keeperStatus = 0;
  while (waitpid(keeper, &keeperStatus, 0) < 0 && errno == EINTR) {
  }
  endDescendants();    // whatever left the keeper's group and outlived it (no namespace)
  if (c.output >= 0) { // what is left in it, without waiting for a writer that escaped
    fcntl(c.output, F_SETFL, O_NONBLOCK);
    while (c.take(c.output, nullptr, &c.output_kept) && c.output >= 0) {
      pollfd p{c.output, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0)
        break;
    }
  }
  c.closeAll();
  if (char *page = sharedPage()) {
    end.activity = page;
    end.verdict = page + verdictAt;
  }
  end.captured = c.output_kept.text();
  // The job's own wait status, from its supervisor; the keeper's when the supervisor gave none.
  int jobStatus = keeperStatus;
  if (c.statusBytes.size() == sizeof jobStatus)
    std::memcpy(&jobStatus, c.statusBytes.data(), sizeof jobStatus);
  const bool exitedWell = WIFEXITED(jobStatus) && WEXITSTATUS(jobStatus) == 0;
  if (timedOut) {
    end.ended = apart_end::how::timed_out;
    end.words = "ran out of time (" + std::to_string(seconds) + " s) and was killed";
  } else if (c.tampered) {
    end.ended = apart_end::how::exited;
    end.code = WIFEXITED(jobStatus) ? WEXITSTATUS(jobStatus) : -1;
    end.words = "wrote into the checker's result channel before its check was done; no result of it is taken";
  } else if (WIFSIGNALED(jobStatus)) {
    end.ended = apart_end::how::signalled;
    end.code = WTERMSIG(jobStatus);
    end.words = signalWords(end.code);
  } else if (!(exitedWell && !c.oversized && unframe(c.sealedEnd, c.token, end))) {
    end.ended = apart_end::how::exited;
    end.code = WIFEXITED(jobStatus) ? WEXITSTATUS(jobStatus) : -1;
    end.words = "ended the process with exit status " + std::to_string(end.code);
  }
  return end;
}

int serveJob(const check_options &o) {
  std::string input;
  if (FILE *in = std::fopen(o.jobInput.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
      input.append(buffer, n);
    std::fclose(in);
  }
  const std::string framed = runJobFramed(o, {o.job, input});
  std::fflush(nullptr);
  FILE *out = std::fopen(o.resultFile.c_str(), "wb");
  const bool ok = out && std::fwrite(framed.data(), 1, framed.size(), out) == framed.size();
  if (out)
    std::fclose(out);
  return ok ? 0 : 2;
}

} // namespace check
} // namespace vorn_host
