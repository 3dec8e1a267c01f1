// The component guard's hooks on POSIX systems: an exit hook and the fatal signals' handlers.
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "session/component_guard.h"

#include "session/component_guard_state.h"

namespace vorn_host {
namespace guard_detail {

namespace {
struct fatal_signal {
  int number;
  const char *name;
};
const fatal_signal fatal_signals[] = {
    {SIGSEGV, "SIGSEGV (segmentation fault)"},
    {SIGBUS, "SIGBUS (bus error)"},
    {SIGFPE, "SIGFPE (arithmetic fault)"},
    {SIGILL, "SIGILL (illegal instruction)"},
    {SIGABRT, "SIGABRT (aborted)"},
    {SIGTRAP, "SIGTRAP (trace trap)"},
    {SIGSYS, "SIGSYS (bad system call)"},
};
constexpr std::size_t signal_count = sizeof fatal_signals / sizeof fatal_signals[0];
struct sigaction previous[signal_count];
stack_t previousStack{};
bool installed = false;
bool exitHookRegistered = false;

// Big enough for the report path, which uses a few hundred bytes.
alignas(16) char alternateStack[64 * 1024];

// Set while this thread runs a call in catching(): where a fatal signal jumps back to.
thread_local sigjmp_buf *catchTarget = nullptr;

void onSignal(int number) {
  for (std::size_t i = 0; i < signal_count; ++i) {
    if (fatal_signals[i].number != number)
      continue;
    if (armed && catchTarget != nullptr) {
      sigjmp_buf *to = catchTarget;
      catchTarget = nullptr;
      armed = false;
      siglongjmp(*to, number); // the signal mask saved by sigsetjmp is restored
    }
    if (armed) {
      description d;
      reportAndExit(d.add("the component crashed: signal ").add(fatal_signals[i].name).text);
    }
    // Not in a step: the host's own fault, for whatever handled it before (a sanitizer, the default).
    sigaction(number, &previous[i], nullptr);
    raise(number);
    return;
  }
}

#ifdef __GLIBC__
void onExit(int status, void *) {
  if (armed) {
    description d;
    catchTarget = nullptr; // a fault from here on ends the process: exit() has begun
    reportExit(d.add("the component ended the process (status ").add(status).add(")").text);
  }
}
#else
void onExit() {
  if (armed) {
    catchTarget = nullptr;
    reportExit("the component ended the process");
  }
}
#endif
// A signal stack for a thread that catches crashes, other than the one the guard was made on (a
// stack overflow is caught too). A thread that has one already (a sanitizer gives each thread one)
// keeps it; one made here is taken away again before its memory goes, when the thread ends.
void ensureThreadStack() {
  struct own_stack {
    std::vector<char> memory;
    ~own_stack() {
      if (memory.empty())
        return;
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
  };
  thread_local own_stack stack;
  thread_local bool checked = false;
  if (checked)
    return;
  checked = true;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
    return;
  stack.memory.resize(64 * 1024);
  stack_t st{};
  st.ss_sp = stack.memory.data();
  st.ss_size = stack.memory.size();
  sigaltstack(&st, nullptr);
}
} // namespace

void endProcess(int status) { std::_Exit(status); } // no exit hook, no destructor, no library's teardown

int catching(const std::function<void()> &call) {
  ensureThreadStack();
  sigjmp_buf here;
  const int signal = sigsetjmp(here, 1);
  if (signal != 0)
    return signal; // back from a fault in the call; catchTarget was cleared by the handler
  catchTarget = &here;
  call();
  catchTarget = nullptr;
  return 0;
}

void installHooks() {
  if (!exitHookRegistered) { // exit hooks cannot be removed; this one acts only while armed
#ifdef __GLIBC__
    on_exit(onExit, nullptr);
#else
    std::atexit(onExit);
#endif
    exitHookRegistered = true;
  }
  if (installed)
    return;
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, &previousStack);
  for (std::size_t i = 0; i < signal_count; ++i) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(fatal_signals[i].number, &action, &previous[i]);
  }
  installed = true;
}

void removeHooks() {
  if (!installed)
    return;
  for (std::size_t i = 0; i < signal_count; ++i)
    sigaction(fatal_signals[i].number, &previous[i], nullptr);
  sigaltstack(&previousStack, nullptr);
  installed = false;
}

} // namespace guard_detail

std::string signalName(int number) {
  for (const guard_detail::fatal_signal &s : guard_detail::fatal_signals)
    if (s.number == number)
      return s.name;
  return "signal " + std::to_string(number);
}

} // namespace vorn_host
