// The component guard's hooks on Windows: an unhandled-exception filter, SIGABRT (abort() raises it
// through the C runtime, msvcrt.dll, which the program and a mingw component share) and an exit hook,
// which gives no status there. A component with a C runtime of its own (another DLL) ends the
// process through ExitProcess unseen; crashes and hangs are reported whatever its runtime.
#include <csignal>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "session/component_guard.h"
#include "session/component_guard_state.h"

namespace vorn_host {
namespace guard_detail {

namespace {
LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
void (*previousAbort)(int) = SIG_DFL;
bool installed = false;
bool exitHookRegistered = false;

const char *exceptionName(DWORD code) {
  switch (code) {
  case EXCEPTION_ACCESS_VIOLATION:
    return " (access violation)";
  case EXCEPTION_STACK_OVERFLOW:
    return " (stack overflow)";
  case EXCEPTION_INT_DIVIDE_BY_ZERO:
    return " (integer division by zero)";
  case EXCEPTION_ILLEGAL_INSTRUCTION:
    return " (illegal instruction)";
  default:
    return "";
  }
}

LONG WINAPI onException(EXCEPTION_POINTERS *e) {
  if (!armed)
    return previous ? previous(e) : EXCEPTION_CONTINUE_SEARCH;
  const DWORD code = e->ExceptionRecord->ExceptionCode;
  static const char hex[] = "0123456789ABCDEF";
  char number[11] = "0x";
  for (int i = 0; i < 8; ++i)
    number[2 + i] = hex[(code >> (28 - 4 * i)) & 0xf];
  number[10] = '\0';
  description d;
  reportAndExit(d.add("the component crashed: exception ").add(number).add(exceptionName(code)).text);
}

void onAbort(int) {
  if (armed)
    reportAndExit("the component crashed: abort() (SIGABRT)");
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

void onExit() {
  if (armed)
    reportExit("the component ended the process");
}
} // namespace

// _Exit would end the process through ExitProcess, which runs every library's teardown first.
void endProcess(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::abort(); // not reached
}

// A crash cannot be come back from here: the exception filter reports it and ends the process.
int catching(const std::function<void()> &call) {
  call();
  return 0;
}

void installHooks() {
  if (!exitHookRegistered) {
    std::atexit(onExit);
    exitHookRegistered = true;
  }
  if (installed)
    return;
  previous = SetUnhandledExceptionFilter(onException);
  previousAbort = std::signal(SIGABRT, onAbort);
  installed = true;
}

void removeHooks() {
  if (!installed)
    return;
  SetUnhandledExceptionFilter(previous);
  std::signal(SIGABRT, previousAbort == SIG_ERR ? SIG_DFL : previousAbort);
  installed = false;
}

} // namespace guard_detail

std::string signalName(int number) {
  return number == SIGABRT ? "SIGABRT (aborted)" : "signal " + std::to_string(number);
}

} // namespace vorn_host
