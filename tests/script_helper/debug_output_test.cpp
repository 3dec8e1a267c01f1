// The debug output off Windows: standard error pointed at the pipes, FIFOs, sockets, terminals and
// files a host may hand over. A diagnostic is written when it can be at once, is dropped otherwise,
// and never blocks the process, fails or signals it.
#include "debug_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace vorn_test {
namespace {

void write_diagnostic(const std::string &text) {
  vorn_debug_output(text.data(), static_cast<unsigned>(text.size()));
}

// Bytes of every value, line ends and NULs among them.
std::string all_bytes(size_t length) {
  std::string text(length, '\0');
  for (size_t i = 0; i < length; ++i)
    text[i] = static_cast<char>((i * 7 + i / 256) % 256);
  return text;
}

// Standard error pointed at `fd` for the object's life, then restored.
class standard_error_on {
public:
  explicit standard_error_on(int fd) : saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    ::dup2(fd, STDERR_FILENO);
  }
  ~standard_error_on() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  standard_error_on(const standard_error_on &) = delete;
  standard_error_on &operator=(const standard_error_on &) = delete;

private:
  int saved_;
};

// The temporary directory of one test, removed with what it holds.
class temp_dir {
public:
  temp_dir() {
    char name[] = "/tmp/vorn_debug_output_XXXXXX";
    path = ::mkdtemp(name) != nullptr ? name : "";
  }
  ~temp_dir() {
    for (const std::string &file : files)
      ::unlink(file.c_str());
    ::rmdir(path.c_str());
  }
  std::string file(const char *name) {
    files.push_back(path + "/" + name);
    return files.back();
  }
  std::string path;
  std::vector<std::string> files;
};

// Fills what `writer` writes to without blocking and without touching its description: sockets
// through send(MSG_DONTWAIT), anything else through a second, non-blocking description.
void fill(int writer) {
  const std::string chunk(4096, 'x');
  struct stat target;
  ASSERT_EQ(::fstat(writer, &target), 0);
  if (S_ISSOCK(target.st_mode)) {
    for (size_t size = chunk.size(); size > 0; size /= 2)
      while (::send(writer, chunk.data(), size, MSG_DONTWAIT) > 0) {
      }
    return;
  }
  const int filler = ::open(("/proc/self/fd/" + std::to_string(writer)).c_str(),
                            O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  for (size_t size = chunk.size(); size > 0; size /= 2)
    while (::write(filler, chunk.data(), size) > 0) {
    }
  ::close(filler);
}

// Everything readable from `fd` within `wait_ms` of the last byte, up to `limit` bytes.
std::string read_available(int fd, size_t limit, int wait_ms = 200) {
  std::string out;
  char chunk[4096];
  pollfd readable = {fd, POLLIN, 0};
  while (out.size() < limit && ::poll(&readable, 1, wait_ms) > 0) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0)
      break;
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

// A writable descriptor as a host's standard error may be (blocking, as the host opened it), and
// the descriptor its reader holds, if any. Closes both.
struct endpoint {
  int writer = -1, reader = -1;
  endpoint() = default;
  endpoint(int w, int r) : writer(w), reader(r) {}
  endpoint(endpoint &&other) noexcept : writer(other.writer), reader(other.reader) {
    other.writer = other.reader = -1;
  }
  endpoint &operator=(endpoint &&) = delete;
  ~endpoint() {
    if (writer >= 0)
      ::close(writer);
    if (reader >= 0)
      ::close(reader);
  }
  void close_reader() {
    ::close(reader);
    reader = -1;
  }
};

endpoint make_pipe() {
  int fds[2] = {-1, -1};
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  return endpoint(fds[1], fds[0]);
}

endpoint make_fifo(temp_dir &dir) {
  const std::string path = dir.file("fifo");
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  EXPECT_GE(reader, 0);
  EXPECT_GE(writer, 0);
  return endpoint(writer, reader);
}

endpoint make_socket() {
  int fds[2] = {-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return endpoint(fds[0], fds[1]);
}

// A terminal in raw mode (bytes pass unchanged): the writer is its slave, the reader its master.
// Both are -1 where the system has no pseudo-terminals.
endpoint make_terminal() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0) {
    if (master >= 0)
      ::close(master);
    return endpoint();
  }
  const int slave = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  termios raw;
  if (slave >= 0 && ::tcgetattr(slave, &raw) == 0) {
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
  }
  return endpoint(slave, master);
}

// The signal state a diagnostic must leave as it found: this thread's mask, what is pending, and
// SIGPIPE's disposition.
struct signal_state {
  std::string mask, pending;
  void (*pipe_handler)(int);

  static signal_state now() {
    sigset_t mask, pending;
    struct sigaction pipe_action;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    ::sigpending(&pending);
    ::sigaction(SIGPIPE, nullptr, &pipe_action);
    return {members(mask), members(pending), pipe_action.sa_handler};
  }
  static std::string members(const sigset_t &set) {
    std::string out;
    for (int signal = 1; signal < SIGRTMAX; ++signal)
      out += sigismember(&set, signal) == 1 ? '1' : '0';
    return out;
  }
  bool operator==(const signal_state &other) const {
    return mask == other.mask && pending == other.pending && pipe_handler == other.pipe_handler;
  }
};

volatile sig_atomic_t pipe_signals_handled = 0;
void count_pipe_signal(int) { pipe_signals_handled = pipe_signals_handled + 1; }

// How the process stands towards SIGPIPE while a diagnostic goes to a reader that is gone.
enum class pipe_signal_setup { default_action, ignored, handled, blocked, blocked_and_pending };

const char *name_of(pipe_signal_setup setup) {
  switch (setup) {
  case pipe_signal_setup::default_action:
    return "default action";
  case pipe_signal_setup::ignored:
    return "ignored";
  case pipe_signal_setup::handled:
    return "handled";
  case pipe_signal_setup::blocked:
    return "blocked";
  case pipe_signal_setup::blocked_and_pending:
    return "blocked and pending";
  }
  return "?";
}

// Puts the process in `setup` for the object's life, then back as it was.
class pipe_signal_as {
public:
  explicit pipe_signal_as(pipe_signal_setup setup) {
    struct sigaction action = {};
    action.sa_handler = setup == pipe_signal_setup::ignored   ? SIG_IGN
                        : setup == pipe_signal_setup::handled ? count_pipe_signal
                                                              : SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, &previous_action_);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(setup == pipe_signal_setup::blocked || setup == pipe_signal_setup::blocked_and_pending
                          ? SIG_BLOCK
                          : SIG_UNBLOCK,
                      &pipe_only, &previous_mask_);
    if (setup == pipe_signal_setup::blocked_and_pending)
      ::raise(SIGPIPE);
    pipe_signals_handled = 0;
  }
  ~pipe_signal_as() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    const struct timespec now = {0, 0};
    while (::sigtimedwait(&pipe_only, nullptr, &now) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    ::sigaction(SIGPIPE, &previous_action_, nullptr);
  }
  pipe_signal_as(const pipe_signal_as &) = delete;
  pipe_signal_as &operator=(const pipe_signal_as &) = delete;

private:
  struct sigaction previous_action_;
  sigset_t previous_mask_;
};

volatile sig_atomic_t alarm_rang = 0;
void ring(int) { alarm_rang = 1; }

// Runs `call` under a 2-second alarm whose handler interrupts a blocked write (no SA_RESTART), so
// that a call that would wait for ever returns; true when `call` returned before it rang.
bool returns_before_alarm(const std::function<void()> &call) {
  struct sigaction alarm_action = {}, previous;
  alarm_action.sa_handler = ring;
  sigemptyset(&alarm_action.sa_mask);
  ::sigaction(SIGALRM, &alarm_action, &previous);
  alarm_rang = 0;
  const itimerval two_seconds = {{0, 0}, {2, 0}}, off = {{0, 0}, {0, 0}};
  ::setitimer(ITIMER_REAL, &two_seconds, nullptr);
  call();
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  return alarm_rang == 0;
}

TEST(DebugOutput, ReaderGoneLeavesProcessAndSignalStateAsTheyWere) {
  const pipe_signal_setup setups[] = {pipe_signal_setup::default_action, pipe_signal_setup::ignored,
                                      pipe_signal_setup::handled, pipe_signal_setup::blocked,
                                      pipe_signal_setup::blocked_and_pending};
  temp_dir dir;
  // A pipe's write raises SIGPIPE; a FIFO with no reader is refused at once; a socket's send does
  // not signal.
  const struct {
    const char *kind;
    std::function<endpoint()> make;
  } targets[] = {
      {"pipe", make_pipe},
      {"FIFO",
       [&dir] {
         ::unlink((dir.path + "/fifo").c_str());
         return make_fifo(dir);
       }},
      {"socket", make_socket},
  };
  for (const auto &target : targets)
    for (pipe_signal_setup setup : setups) {
      SCOPED_TRACE(std::string(target.kind) + ", SIGPIPE " + name_of(setup));
      endpoint broken = target.make();
      broken.close_reader();
      pipe_signal_as signal_setup(setup);
      const signal_state before = signal_state::now();
      errno = EDOM;
      {
        standard_error_on redirected(broken.writer);
        EXPECT_TRUE(returns_before_alarm([] { write_diagnostic("textGet: nobody reads this"); }));
      }
      EXPECT_EQ(errno, EDOM);
      EXPECT_TRUE(signal_state::now() == before)
          << "mask " << signal_state::now().mask << " pending " << signal_state::now().pending;
      EXPECT_EQ(pipe_signals_handled, 0);
    }
}

TEST(DebugOutput, ReaderThatDoesNotReadDoesNotHoldTheCaller) {
  const std::string text = all_bytes(200000);
  temp_dir dir;
  const struct {
    const char *kind;
    std::function<endpoint()> make;
    bool fill_first;
  } targets[] = {
      {"empty pipe, text larger than it", make_pipe, false},
      {"full pipe", make_pipe, true},
      {"full FIFO", [&dir] { return make_fifo(dir); }, true},
      {"full socket", make_socket, true},
      {"full terminal", make_terminal, true},
  };
  for (const auto &target : targets) {
    SCOPED_TRACE(target.kind);
    endpoint stuck = target.make();
    if (stuck.writer < 0) {
      ADD_FAILURE() << "no such endpoint on this system";
      continue;
    }
    if (target.fill_first) {
      fill(stuck.writer);
      ::usleep(50000); // a terminal moves what it holds on to its reader's side meanwhile
      fill(stuck.writer);
    }
    {
      standard_error_on redirected(stuck.writer);
      EXPECT_TRUE(returns_before_alarm([&text] { write_diagnostic(text); }));
    }
    if (!target.fill_first) {
      const std::string arrived = read_available(stuck.reader, text.size());
      EXPECT_GT(arrived.size(), 0u);
      EXPECT_LT(arrived.size(), text.size());
      EXPECT_EQ(arrived, text.substr(0, arrived.size())) << "what arrives is the text's start";
    }
  }
}

TEST(DebugOutput, ReaderWithRoomGetsTheTextByteForByte) {
  const std::string text = all_bytes(3000);
  temp_dir dir;
  const struct {
    const char *kind;
    std::function<endpoint()> make;
  } targets[] = {
      {"pipe", make_pipe},
      {"FIFO", [&dir] { return make_fifo(dir); }},
      {"socket", make_socket},
      {"terminal", make_terminal},
  };
  for (const auto &target : targets) {
    SCOPED_TRACE(target.kind);
    endpoint open = target.make();
    ASSERT_GE(open.writer, 0);
    const int flags = ::fcntl(open.writer, F_GETFL);
    {
      standard_error_on redirected(open.writer);
      EXPECT_TRUE(returns_before_alarm([&text] { write_diagnostic(text); }));
    }
    EXPECT_EQ(::fcntl(open.writer, F_GETFL), flags) << "the host's description keeps its flags";
    EXPECT_EQ(read_available(open.reader, text.size()), text);
  }
}

TEST(DebugOutput, FileGetsTheTextAtItsOwnOffset) {
  const std::string text = all_bytes(3000), before = "written by the host\n";
  temp_dir dir;
  for (const bool append : {true, false}) {
    SCOPED_TRACE(append ? "append mode" : "offset after the host's text");
    const std::string path = dir.file(append ? "append.log" : "plain.log");
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | (append ? O_APPEND : 0), 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, before.data(), before.size()), static_cast<ssize_t>(before.size()));
    {
      standard_error_on redirected(fd);
      write_diagnostic(text);
    }
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(before.size() + text.size()));
    std::string content(before.size() + text.size() + 1, '\0');
    const ssize_t n = ::pread(fd, &content[0], content.size(), 0);
    content.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(content, before + text);
    ::close(fd);
  }
}

} // namespace
} // namespace vorn_test
