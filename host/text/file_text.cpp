#include "text/file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vorn_host {

namespace {
#ifdef _WIN32
int openForReading(const char *path) { return _open(path, _O_RDONLY | _O_BINARY); }
long readSome(int fd, char *to, std::size_t n) { return _read(fd, to, static_cast<unsigned>(n)); }
int closeDescriptor(int fd) { return _close(fd); }
#else
// Non-blocking, so that opening a FIFO does not wait for a writer; it is refused once it is open.
int openForReading(const char *path) { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
long readSome(int fd, char *to, std::size_t n) { return static_cast<long>(read(fd, to, n)); }
int closeDescriptor(int fd) { return close(fd); }
#endif

std::string tooLarge(std::uintmax_t limit) {
  const bool mebibytes = limit % (1024u * 1024u) == 0;
  return "it is larger than " +
         (mebibytes ? std::to_string(limit / (1024u * 1024u)) + " MiB" : std::to_string(limit) + " bytes") +
         ", the most a file read here may hold";
}

// What a file that is not a regular one is, for the reason given.
std::string kindOf(unsigned mode) {
#ifdef _WIN32
  if ((mode & _S_IFMT) == _S_IFCHR)
    return "a character device";
  if ((mode & _S_IFMT) == _S_IFIFO)
    return "a pipe";
#else
  if (S_ISCHR(mode))
    return "a character device";
  if (S_ISBLK(mode))
    return "a block device";
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISSOCK(mode))
    return "a socket";
#endif
  return "not a file";
}

// Reads `fd` to its end, at most `limit` bytes.
bool readAll(int fd, std::string &text, std::string &reason, std::uintmax_t limit) {
  text.clear();
  char buffer[65536];
  for (;;) {
    const long n = readSome(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (n == 0)
      return true;
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      reason = tooLarge(limit);
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}
} // namespace

bool readFileText(const std::string &path, std::string &text, std::string &reason, std::uintmax_t limit) {
  text.clear();
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    reason = "it is a directory";
    return false;
  }
  const int fd = openForReading(path.c_str());
  if (fd < 0) {
    reason = errno == EOVERFLOW ? tooLarge(limit) : std::strerror(errno); // a size off_t cannot hold
    return false;
  }
  bool read = false;
#ifdef _WIN32
  struct _stat64 st;
  const bool known = _fstat64(fd, &st) == 0;
  const bool regular = known && (st.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  const bool regular = known && S_ISREG(st.st_mode);
  if (regular) // read as any file is: a read that must wait, waits
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
  if (!known)
    reason = errno == EOVERFLOW ? tooLarge(limit) : std::strerror(errno);
  else if (!regular)
    reason = "it is not a regular file (" + kindOf(static_cast<unsigned>(st.st_mode)) + ")";
  else if (static_cast<std::uintmax_t>(st.st_size) > limit)
    reason = tooLarge(limit);
  else
    read = readAll(fd, text, reason, limit); // also bounded: the file may grow as it is read
  closeDescriptor(fd);
  if (!read)
    text.clear();
  return read;
}

bool readStandardInput(std::string &text, std::string &reason, std::uintmax_t limit) {
  const bool read = readAll(0, text, reason, limit);
  if (!read)
    text.clear();
  return read;
}

} // namespace vorn_host
