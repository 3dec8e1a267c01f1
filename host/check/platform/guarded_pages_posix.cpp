// POSIX: mmap'd pages, retired with mprotect(PROT_NONE); a SIGSEGV handler notes the verdict when
// the faulting address lies in retired pages, then lets the fault take its course.
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "check/platform/guarded_pages.h"
#include "check/platform/guarded_pages_platform.h"
#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

namespace {

struct sigaction previous;
bool handlerInstalled = false;

void onFault(int sig, siginfo_t *info, void *context) {
  if (info != nullptr)
    if (const char *rule = retiredRule(info->si_addr))
      noteVerdict(rule);
  // The fault takes its course: with the previous handler, or the default one, on return.
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction != nullptr) {
      sigaction(SIGSEGV, &previous, nullptr);
      previous.sa_sigaction(sig, info, context);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
             previous.sa_handler != nullptr) {
    sigaction(SIGSEGV, &previous, nullptr);
    previous.sa_handler(sig);
    return;
  }
  signal(SIGSEGV, SIG_DFL);
}

void installHandler() {
  if (handlerInstalled)
    return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  handlerInstalled = sigaction(SIGSEGV, &action, &previous) == 0;
}

} // namespace

namespace pages {

void *map(std::size_t length) {
  installHandler();
  void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void forbid(void *start, std::size_t length) { mprotect(start, length, PROT_NONE); }

void allow(void *start, std::size_t length) { mprotect(start, length, PROT_READ | PROT_WRITE); }

void unmap(void *start, std::size_t length) { munmap(start, length); }

std::size_t size() {
  static const std::size_t bytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return bytes;
}

} // namespace pages

} // namespace check
} // namespace vorn_host
