/*
 * Writes a trace through an ostream, either straight into the target or into a temporary file
 * beside it that is renamed over the target at the end. open() compares the target with the files
 * already read, picks the way of writing and hangs a descriptor buffer under the stream; commit()
 * closes that buffer, compares again and renames. An empty temporary_ marks writing in place, and
 * committed_ tells the destructor to leave the temporary file alone.
 */
#include "cli/trace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vorn_host {

namespace {
#ifdef _WIN32
// May take fewer bytes than asked, like the system call below it, so the caller has to loop.
int writeSome(int fd, const char *data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}
int closeDescriptor(int fd) { return _close(fd); }
#else
long writeSome(int fd, const char *data, std::size_t size) {
  return static_cast<long>(write(fd, data, size));
}
int closeDescriptor(int fd) { return close(fd); }
#endif
// The file of `files` that `id` is, or null.
const file_identity *isOneOf(const file_identity &id, const std::vector<file_identity> &files) {
  for (const file_identity &f : files)
    if (id == f)
      return &f;
  return nullptr;
}
} // namespace

// When the query fails, known stays false, so the zero device and inode match nothing. The path
// stays empty: a descriptor is compared by device and inode alone.
file_identity identityOfDescriptor(int fd, std::string role) {
  file_identity id;
  id.role = std::move(role);
#ifdef _WIN32
  BY_HANDLE_FILE_INFORMATION info;
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) {
    id.device = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves, high 1 and low 2 giving 0x100000002. The widening must
    // come before the shift, as a 32-bit value cannot be shifted by 32.
    id.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.known = true;
  }
#else
  struct stat st;
  if (fstat(fd, &st) == 0) {
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.known = true;
  }
#endif
  return id;
}

file_identity identityOf(const std::string &file, std::string role) {
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists and only tidies the rest, so a
  // target not yet created still gets a path to compare.
  std::string path = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec).string();
  if (ec)
    path.clear();
#ifdef _WIN32
  const int fd = _open(file.c_str(), _O_RDONLY | _O_BINARY);
#else
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK); // a FIFO is not waited for
#endif
  file_identity id;
  // A file that cannot be opened, such as a new target, keeps known false and is compared by path
  // only.
  if (fd >= 0) {
    id = identityOfDescriptor(fd);
    closeDescriptor(fd);
  }
  id.path = std::move(path);
  id.role = std::move(role);
  return id;
}

// A stream buffer over a file descriptor that remembers the first write that failed.
class trace_file::descriptor_buffer : public std::streambuf {
public:
  explicit descriptor_buffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  int fd() const { return fd_; }
  int failure() const { return failure_; }
  int close() {
    sync();
    // An earlier write failure is kept in preference to one from closing, since it is the first
    // cause.
    if (fd_ >= 0 && closeDescriptor(fd_) != 0 && failure_ == 0)
      failure_ = errno;
    // Makes a second close() harmless: it writes nothing and returns the same failure. The
    // destructor relies on this after commit().
    fd_ = -1;
    return failure_;
  }

protected:
  int_type overflow(int_type c) override {
    // sync() empties the buffer, which makes room for `c`; an eof `c` asks for the flush alone.
    if (sync() != 0)
      return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    const char *p = pbase();
    // A write may be partial: if 10000 of 16384 bytes go out, the next turn starts at byte 10000
    // with 6384 left.
    while (p < pptr() && fd_ >= 0) {
      const auto n = writeSome(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n <= 0) {
        // An interrupted write took nothing and is tried again. A return of 0 sets no errno, so
        // ENOSPC is recorded for it.
        if (n < 0 && errno == EINTR)
          continue;
        if (failure_ == 0)
          failure_ = n < 0 ? errno : ENOSPC;
        break;
      }
      p += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_); // a failed write is dropped; the failure is kept
    // Once a write has failed, later calls report it too, so a later write that succeeds cannot
    // hide the gap.
    return failure_ == 0 ? 0 : -1;
  }

private:
  int fd_;
  int failure_ = 0;
  char buffer_[16 * 1024];
};

trace_file::trace_file() : stream_(nullptr) {}

trace_file::~trace_file() {
  // Closed before the removal, because Windows does not remove a file that is still open this way.
  if (buffer_)
    buffer_->close();
  if (!committed_ && !temporary_.empty())
    std::remove(temporary_.c_str());
}

int trace_file::descriptor() const { return buffer_ ? buffer_->fd() : -1; }

bool trace_file::open(const std::string &target, const std::vector<file_identity> &readFiles,
                      std::string &error) {
  target_ = target;
  if (const file_identity *read = isOneOf(identityOf(target), readFiles)) {
    error = "it is " + read->role;
    return false;
  }
  std::error_code ec;
  const auto status = std::filesystem::status(target, ec);
  // A status that cannot be read counts as not existing here, which leads to the temporary file.
  const bool inPlace = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  int fd = -1;
  if (inPlace) {
#ifdef _WIN32
    fd = _open(target.c_str(), _O_WRONLY | _O_BINARY | _O_TRUNC);
#else
    fd = ::open(target.c_str(), O_WRONLY | O_TRUNC);
#endif
  } else {
#ifdef _WIN32
    temporary_ = target + ".tmp" + std::to_string(_getpid());
    // _O_EXCL makes the call fail rather than reuse a file that already has this name.
    fd = _open(temporary_.c_str(), _O_WRONLY | _O_BINARY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
#else
    // mkstemp replaces the X's in `name` itself. The same folder as the target keeps the later
    // rename within one file system.
    std::string name = target + ".XXXXXX";
    fd = mkstemp(name.data());
    if (fd >= 0) {
      temporary_ = name;
      // The mask can only be read by setting it, hence the second call. mkstemp creates the file
      // with mode 0600; a mask of 022 turns that into 0644.
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask); // as the file would have been made by the run itself
    }
#endif
  }
  if (fd < 0) {
    error = std::strerror(errno);
    // Without a file of its own, the destructor must have no name to remove.
    temporary_.clear();
    return false;
  }
  buffer_ = std::make_unique<descriptor_buffer>(fd);
  // Setting the buffer also clears the bad state that a stream without one starts in.
  stream_.rdbuf(buffer_.get());
  return true;
}

std::vector<fault_rename> trace_file::renamesOnFault(const std::vector<file_identity> &readFiles) const {
  if (temporary_.empty() || isOneOf(identityOf(target_), readFiles))
    return {};
  return {{temporary_, target_}};
}

bool trace_file::commit(const std::vector<file_identity> &readFiles, std::string &error) {
  if (!buffer_)
    return true;
  stream_.flush();
  // On failure committed_ stays false, so the destructor removes the incomplete temporary file.
  if (const int failure = buffer_->close()) {
    error = std::string("cannot write the trace: ") + std::strerror(failure);
    return false;
  }
  if (temporary_.empty()) {
    committed_ = true;
    return true;
  }
  // Compared anew, as the list may hold files read since open().
  if (isOneOf(identityOf(target_), readFiles)) {
    committed_ = true; // kept: the trace is in the temporary file
    error = "the trace would overwrite a file the run read (a panel layout); it is in " + temporary_;
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary_, target_, ec);
  if (ec) {
    error = "cannot put the trace in place: " + ec.message();
    return false;
  }
  committed_ = true;
  return true;
}

} // namespace vorn_host
