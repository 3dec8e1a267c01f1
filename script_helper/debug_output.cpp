// 32-bit systems: fstat() is the large-file one, so that a file past 2 GiB or a large inode number
// does not make it fail.
#if !defined(_WIN32) && !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif
#include "debug_output.h"

#ifdef _WIN32
#include <windows.h>

void vorn_debug_output(const char *text, unsigned) { OutputDebugStringA(text); }
#else
#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Writes as much of the text as `write_now` takes, the first try being the whole text; retries an
// interrupted call and drops whatever is refused (would block, broken, any error). True when the
// reader was gone (EPIPE), so that the caller can take back the SIGPIPE the write raised.
template <class WriteNow> bool write_what_fits(const char *text, size_t length, WriteNow write_now) {
  while (length > 0) {
    const ssize_t written = write_now(text, length);
    if (written > 0) {
      text += written;
      length -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return written < 0 && errno == EPIPE;
    }
  }
  return false;
}

// A second open file description of fd 2's pipe or device, non-blocking: fd 2's own description
// (and its flags) is shared with the host and stays untouched. -1 when it cannot be opened or is
// no longer the object fd 2 was (fd 2 replaced meanwhile).
int open_nonblocking_twin(const struct stat &target) {
  int fd;
  do
    fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return -1;
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || opened.st_dev != target.st_dev || opened.st_ino != target.st_ino ||
      (opened.st_mode & S_IFMT) != (target.st_mode & S_IFMT)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// How each kind of standard error is written without waiting for its reader:
// - regular files and block devices: write(2) on fd 2 itself, at its own offset (append mode kept);
//   nobody else paces them;
// - pipes, FIFOs and character devices (terminals): a non-blocking twin (above); without one, the
//   text is dropped, since a blocking write may wait whatever poll() said;
// - sockets: send() with MSG_DONTWAIT | MSG_NOSIGNAL;
// - anything else: dropped.
bool write_to_standard_error(const struct stat &target, const char *text, size_t length) {
  const mode_t kind = target.st_mode & S_IFMT;
  if (kind == S_IFREG || kind == S_IFBLK)
    return write_what_fits(text, length,
                           [](const char *p, size_t n) { return ::write(STDERR_FILENO, p, n); });
  if (kind == S_IFSOCK)
    return write_what_fits(text, length, [](const char *p, size_t n) {
      return ::send(STDERR_FILENO, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    });
  if (kind != S_IFIFO && kind != S_IFCHR)
    return false;
  const int twin = open_nonblocking_twin(target);
  if (twin < 0)
    return false;
  const bool broken =
      write_what_fits(text, length, [twin](const char *p, size_t n) { return ::write(twin, p, n); });
  ::close(twin);
  return broken;
}

} // namespace

void vorn_debug_output(const char *text, unsigned length) {
  const int saved_errno = errno;
  struct stat target;
  sigset_t pipe_signal, previous_mask, pending;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // SIGPIPE is blocked for this thread around the write; one the write raised is taken back unless
  // one was pending already (the two are then one), and the mask is restored: the process's
  // disposition, handler, mask and pending signals end as they were.
  if (length > 0 && ::fstat(STDERR_FILENO, &target) == 0 &&
      ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_mask) == 0) {
    if (::sigpending(&pending) == 0) {
      const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
      if (write_to_standard_error(target, text, length) && !was_pending) {
        const struct timespec now = {0, 0};
        while (::sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  }
  errno = saved_errno;
}
#endif
