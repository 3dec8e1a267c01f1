// Captures what the code under test writes to standard error (the debug output off Windows).
#ifndef VORN_TESTS_STDERR_CAPTURE_H
#define VORN_TESTS_STDERR_CAPTURE_H

#include <cstdio>
#include <string>

#include <unistd.h>

namespace vorn_test {

class stderr_capture {
public:
  stderr_capture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~stderr_capture() { restore(); }
  // Everything written since construction, byte for byte.
  std::string text() {
    restore();
    std::string out;
    std::rewind(file_);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
      out.append(chunk, n);
    return out;
  }

private:
  void restore() {
    if (saved_ < 0)
      return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE *file_;
  int saved_;
};

} // namespace vorn_test

#endif
