#include "serve/crash_guard.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace vorn_host {

namespace {
const int guarded_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

thread_local sigjmp_buf *escape = nullptr; // set while a guarded call runs on this thread

void onFault(int signal) {
  if (escape != nullptr) {
    sigjmp_buf *to = escape;
    escape = nullptr;
    siglongjmp(*to, signal);
  }
  // Not inside the component: the fault is the host's own; end as the signal would.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The handlers, once per process, and a stack of its own for each thread that runs guarded calls
// (a component that overflows its stack still gets caught).
void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onFault;
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int s : guarded_signals)
      sigaction(s, &action, nullptr);
  });
  // A thread that has a signal stack already (a sanitizer gives each thread one) keeps it; one made
  // here is taken away again before its memory goes, when the thread ends.
  struct own_stack {
    std::vector<char> memory;
    ~own_stack() {
      if (memory.empty())
        return;
      stack_t off;
      std::memset(&off, 0, sizeof off);
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
  };
  thread_local own_stack stack;
  thread_local bool checked = false;
  if (checked)
    return;
  checked = true;
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
    return;
  stack.memory.resize(1 << 16);
  stack_t st;
  std::memset(&st, 0, sizeof st);
  st.ss_sp = stack.memory.data();
  st.ss_size = stack.memory.size();
  sigaltstack(&st, nullptr);
}
} // namespace

int runGuarded(const std::function<void()> &call) {
  install();
  sigjmp_buf here;
  const int signal = sigsetjmp(here, 1);
  if (signal != 0)
    return signal; // back from the component's fault; the signal mask restored
  escape = &here;
  call();
  escape = nullptr;
  return 0;
}

std::string signalText(int signal) {
  switch (signal) {
  case SIGSEGV:
    return "SIGSEGV (a bad memory access)";
  case SIGBUS:
    return "SIGBUS (a bad memory access)";
  case SIGFPE:
    return "SIGFPE (an arithmetic fault)";
  case SIGILL:
    return "SIGILL (an illegal instruction)";
  case SIGABRT:
    return "SIGABRT (the component aborted)";
  default:
    return "signal " + std::to_string(signal);
  }
}

} // namespace vorn_host
