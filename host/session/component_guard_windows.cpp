// The component guard's hooks on Windows: an unhandled-exception filter and an exit hook. A
// component linked with its own C runtime ends the process through ExitProcess without running this
// program's exit hooks, so there only the crashes and hangs are reported.
#include <cstdlib>

#include <windows.h>

#include "session/component_guard_state.h"

namespace vorn_host {
namespace guard_detail {

namespace {
LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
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

void onExit() {
  if (armed)
    reportAndExit("the component ended the process");
}
} // namespace

void installHooks() {
  if (!exitHookRegistered) {
    std::atexit(onExit);
    exitHookRegistered = true;
  }
  if (installed)
    return;
  previous = SetUnhandledExceptionFilter(onException);
  installed = true;
}

void removeHooks() {
  if (!installed)
    return;
  SetUnhandledExceptionFilter(previous);
  installed = false;
}

} // namespace guard_detail
} // namespace vorn_host
