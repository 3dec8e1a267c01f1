/*
 * Holds the report armed for a step and the watchdog that enforces its deadline, and ends the
 * process when the step goes wrong. After arm() and until disarm(), the platform's hooks or the
 * watchdog can reach reportAndExit(), which writes the report and exits. All this state is
 * file-level, so a second guard would overwrite the first one's. watchMutex orders arm(), disarm()
 * and the watchdog, while the report path itself takes no lock.
 */
#include "session/component_guard.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "session/component_guard_state.h"

namespace vorn_host {
namespace guard_detail {

std::atomic<bool> armed{false};

namespace {
// The report armed for the step. Changed only while `armed` is false, so the hooks, which read it
// only while it is true, never see it half-made.
std::vector<fault_output> outputs;
std::vector<fault_rename> renames;

// The watchdog: one thread waiting for the armed step's deadline.
std::mutex watchMutex;
std::condition_variable watchChanged;
std::chrono::steady_clock::time_point deadline;
bool watching = false; // a deadline is set
bool stopping = false;
std::thread watchdog;
int watchSeconds = 0;
std::function<void(const char *)> exitNotice;

void writeAll(int fd, const char *data, std::size_t size) {
  while (size > 0) {
#ifdef _WIN32
    const int n = _write(fd, data, static_cast<unsigned>(size));
#else
    const ssize_t n = write(fd, data, size);
#endif
    // write() may take only part of the data, so the loop goes on from there; an error ends this
    // output quietly, as nothing more can be reported.
    if (n <= 0)
      return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void watch() {
  std::unique_lock<std::mutex> lock(watchMutex);
  while (!stopping) {
    if (!watching) {
      // Sleeps without a deadline until arm() or the destructor notifies. In the timed wait below,
      // the lock is released, so a step may end or a new one be armed just as time runs out;
      // `watching`, `deadline` and `armed` are therefore read again after it.
      watchChanged.wait(lock);
    } else if (watchChanged.wait_until(lock, deadline) == std::cv_status::timeout && watching &&
               std::chrono::steady_clock::now() >= deadline && armed) {
      description d;
      d.add("the component did not return within ").add(watchSeconds).add(" s (--timeout)");
      reportAndExit(d.text); // the lock is held: the main thread cannot re-arm meanwhile
    }
  }
}
} // namespace

description &description::add(const char *s) {
  // Keeps one byte for the terminator: text past 159 characters is cut, and `text` is a valid
  // string after every call.
  while (*s != '\0' && length + 1 < sizeof text)
    text[length++] = *s++;
  text[length] = '\0';
  return *this;
}

description &description::add(long long n) {
  char digits[24];
  int count = 0;
  const bool negative = n < 0;
  // Negated as unsigned, because -n would overflow for the smallest long long.
  unsigned long long u =
      negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  do {
    digits[count++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative)
    add("-");
  char one[2] = {0, 0};
  // The digits were produced lowest first (503 as 3, 0, 5), so they are added from the end.
  while (count > 0) {
    one[0] = digits[--count];
    add(one);
  }
  return *this;
}

void reportAndExit(const char *text) {
  armed = false; // one report, even if writing it faults
  writeFaultReport(outputs, renames, text);
  endProcess(1);
}

void reportExit(const char *text) {
  if (exitNotice)
    exitNotice(text);
  reportAndExit(text);
}

} // namespace guard_detail

using namespace guard_detail;

void writeFaultReport(const std::vector<fault_output> &outs, const std::vector<fault_rename> &moves,
                      const char *text) {
  std::size_t length = 0;
  while (text[length] != '\0')
    ++length;
  for (const fault_output &o : outs) {
    writeAll(o.fd, o.before.data(), o.before.size());
    writeAll(o.fd, text, length);
    writeAll(o.fd, o.after.data(), o.after.size());
  }
  // Renamed only after every output is written, so a file already has its report when it appears
  // under its final name.
  for (const fault_rename &r : moves)
    std::rename(r.from.c_str(), r.to.c_str()); // rename() is async-signal-safe on POSIX
}

component_guard::component_guard(int seconds) : timeout_(seconds) {
  installHooks();
  if (seconds > 0) {
    watchSeconds = seconds;
    // An earlier guard's destructor left this true, and the new watchdog would return at once.
    stopping = false;
    watchdog = std::thread(watch);
  }
}

component_guard::~component_guard() {
  disarm();
  if (watchdog.joinable()) {
    {
      std::lock_guard<std::mutex> lock(watchMutex);
      // Set under the lock, or the watchdog could test `stopping`, miss the notification and then
      // sleep for good, leaving join() waiting.
      stopping = true;
    }
    watchChanged.notify_all();
    watchdog.join();
  }
  removeHooks();
  exitNotice = nullptr;
}

void component_guard::arm(std::vector<fault_output> newOutputs, std::vector<fault_rename> newRenames) {
  std::lock_guard<std::mutex> lock(watchMutex);
  // Cleared before the texts are replaced and set again last, so a hook never reads a report while
  // it is being changed.
  armed = false;
  outputs = std::move(newOutputs);
  renames = std::move(newRenames);
  if (timeout_ > 0) {
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_);
    watching = true;
    // Wakes the watchdog to take up the new deadline; it goes on once this function releases the
    // lock.
    watchChanged.notify_all();
  }
  armed = true;
}

void component_guard::onExit(std::function<void(const char *)> notice) {
  std::lock_guard<std::mutex> lock(watchMutex);
  exitNotice = std::move(notice);
}

int component_guard::catchingCrashes(const std::function<void()> &call) {
  const int signal = catching(call);
  // The signal handler cleared `armed` but not `watching`; this also withdraws the deadline.
  if (signal != 0)
    disarm(); // the call that armed it never got to disarm it
  return signal;
}

void component_guard::disarm() {
  std::lock_guard<std::mutex> lock(watchMutex);
  armed = false;
  watching = false;
  watchChanged.notify_all();
}

} // namespace vorn_host
