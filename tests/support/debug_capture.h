// Captures what the code under test writes to the platform's debug output (vorn_debug_output):
// on Windows the texts passed to OutputDebugStringA, elsewhere standard error.
//
// One capture is active at a time per process; a capture made while another is active takes over
// until it ends. Not for use from several threads.
#ifndef VORN_TESTS_DEBUG_CAPTURE_H
#define VORN_TESTS_DEBUG_CAPTURE_H

#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdio>

#include <unistd.h>
#endif

namespace vorn_test {

#ifdef _WIN32
// OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the text's length (NUL included) and address;
// a vectored handler sees it first, keeps the text and lets the program go on as if a debugger had
// taken it.
class debug_capture {
public:
  debug_capture() : previous_(active()) {
    active() = this;
    handler_ = AddVectoredExceptionHandler(1, &debug_capture::onException);
  }
  ~debug_capture() { stop(); }
  debug_capture(const debug_capture &) = delete;
  debug_capture &operator=(const debug_capture &) = delete;

  // Ends the capture; everything written since construction, byte for byte.
  std::string text() {
    stop();
    return text_;
  }

private:
  static debug_capture *&active() {
    static debug_capture *current = nullptr;
    return current;
  }
  static LONG CALLBACK onException(EXCEPTION_POINTERS *info) {
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2 || active() == nullptr)
      return EXCEPTION_CONTINUE_SEARCH;
    const ULONG_PTR length = record->ExceptionInformation[0];
    const char *text = reinterpret_cast<const char *>(record->ExceptionInformation[1]);
    if (text != nullptr && length > 0)
      active()->text_.append(text, length - 1);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  void stop() {
    if (handler_ == nullptr)
      return;
    RemoveVectoredExceptionHandler(handler_);
    handler_ = nullptr;
    active() = previous_;
  }

  debug_capture *previous_;
  void *handler_;
  std::string text_;
};
#else
// Standard error is pointed at a temporary file for the capture's life.
class debug_capture {
public:
  debug_capture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~debug_capture() {
    stop();
    std::fclose(file_);
  }
  debug_capture(const debug_capture &) = delete;
  debug_capture &operator=(const debug_capture &) = delete;

  // Ends the capture; everything written since construction, byte for byte.
  std::string text() {
    stop();
    std::string out;
    std::rewind(file_);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
      out.append(chunk, n);
    return out;
  }

private:
  void stop() {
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
#endif

} // namespace vorn_test

#endif
