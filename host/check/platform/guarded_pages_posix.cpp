// POSIX: mmap'd copies, retired with mprotect(PROT_NONE); a SIGSEGV handler notes the verdict when
// the faulting address lies in retired pages, then lets the fault take its course.
#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "check/platform/guarded_pages.h"
#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

const char readAfterHandBack[] = "answer-not-read-after";

namespace {

struct region {
  std::uintptr_t start = 0;
  std::size_t length = 0;
};
const std::size_t kept = 256;
region retired[kept]; // a ring of the copies retired last
std::size_t nextRetired = 0;
struct sigaction previous;
bool handlerInstalled = false;

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t lengthFor(std::size_t bytes) {
  const std::size_t page = pageSize();
  return (bytes + sizeof(std::size_t) + page - 1) / page * page;
}

void onFault(int sig, siginfo_t *info, void *context) {
  if (info != nullptr && retiredAddress(info->si_addr))
    noteVerdict(readAfterHandBack);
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

void *guardedCopy(const char *text) {
  installHandler();
  const std::size_t bytes = std::strlen(text) + 1, length = lengthFor(bytes);
  void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return nullptr;
  std::memcpy(p, &length, sizeof length); // the mapping's length, before the text
  char *copy = static_cast<char *>(p) + sizeof length;
  std::memcpy(copy, text, bytes);
  return copy;
}

void retireGuarded(void *copy) {
  char *start = static_cast<char *>(copy) - sizeof(std::size_t);
  std::size_t length = 0;
  std::memcpy(&length, start, sizeof length);
  region &slot = retired[nextRetired++ % kept];
  if (slot.length != 0)
    munmap(reinterpret_cast<void *>(slot.start), slot.length);
  mprotect(start, length, PROT_NONE);
  slot.start = reinterpret_cast<std::uintptr_t>(start);
  slot.length = length;
}

bool retiredAddress(const void *address) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(address);
  for (const region &r : retired)
    if (r.length != 0 && a >= r.start && a - r.start < r.length)
      return true;
  return false;
}

} // namespace check
} // namespace vorn_host
