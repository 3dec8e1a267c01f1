// The file `vorn-host run --trace FILE` writes. It never destroys a file the run reads or loads:
//   - FILE is compared with the library and the session by identity (device and inode: a link is the
//     same file) and by path (another spelling of it is too), and refused when it is either.
//   - A regular FILE (or a new one) is written to a temporary file beside it and renamed over it only
//     at the end, so a layout the component reads later, at PS time, is still whole when it is read;
//     and at the end the rename is refused, with the trace left in the temporary file, when FILE turns
//     out to be one of the layouts read. A fault that ends the run renames it too (component_guard).
//   - Anything else (a device such as /dev/full or /dev/stdout, a pipe) is written in place.
// A write that fails (a full disk, /dev/full) is reported when the file is closed.
#ifndef VORN_HOST_CLI_TRACE_FILE_H
#define VORN_HOST_CLI_TRACE_FILE_H

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "session/component_guard.h"

namespace vorn_host {

// A file's identity: its device and inode, and its path made absolute and plain (empty for a
// descriptor); the same file when either matches. `role` names it in a refusal ("the library").
struct file_identity {
  unsigned long long device = 0, inode = 0;
  bool known = false;
  std::string path;
  std::string role;
  bool operator==(const file_identity &o) const {
    return (known && o.known && device == o.device && inode == o.inode) || (!path.empty() && path == o.path);
  }
};
file_identity identityOf(const std::string &file, std::string role = "a file the run reads");
file_identity identityOfDescriptor(int fd, std::string role = "a file the run reads");

class trace_file {
public:
  trace_file();
  ~trace_file(); // removes an uncommitted temporary file
  trace_file(const trace_file &) = delete;
  trace_file &operator=(const trace_file &) = delete;

  // Opens `target`, refusing it when it is one of `readFiles`. False with the reason in `error`.
  bool open(const std::string &target, const std::vector<file_identity> &readFiles, std::string &error);
  std::ostream &stream() { return stream_; }
  int descriptor() const;
  // The rename a fault does: none when the trace is written in place or `target` is one of `readFiles`.
  std::vector<fault_rename> renamesOnFault(const std::vector<file_identity> &readFiles) const;
  // Flushes, closes and puts the trace in place unless `target` is one of `readFiles` now. False with
  // the reason in `error` (a write that failed, a file the run read).
  bool commit(const std::vector<file_identity> &readFiles, std::string &error);

private:
  class descriptor_buffer;
  std::unique_ptr<descriptor_buffer> buffer_;
  std::ostream stream_;
  std::string target_, temporary_; // temporary_ empty: written in place
  bool committed_ = false;
};

} // namespace vorn_host

#endif
