#include "serve/library_watch.h"

#include <sys/stat.h>

namespace vorn_host {

namespace {
// What tells one build's output from the next: the file itself, its size and its time.
struct file_identity {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0; // nanoseconds
  bool operator==(const file_identity &o) const {
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified == o.modified;
  }
  bool operator!=(const file_identity &o) const { return !(*this == o); }
};

file_identity identify(const std::string &file) {
  struct stat s {};
  file_identity id;
  if (stat(file.c_str(), &s) != 0 || !S_ISREG(s.st_mode))
    return id;
  id.present = true;
  id.device = s.st_dev;
  id.inode = s.st_ino;
  id.size = s.st_size;
  id.modified = static_cast<long long>(s.st_mtim.tv_sec) * 1000000000LL + s.st_mtim.tv_nsec;
  return id;
}
} // namespace

library_watch::library_watch(std::string file, std::function<bool()> changed,
                             std::chrono::milliseconds interval)
    : file_(std::move(file)), changed_(std::move(changed)), interval_(interval) {
  thread_ = std::thread([this] { run(); });
}

library_watch::~library_watch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void library_watch::run() {
  file_identity loaded = identify(file_); // what was there at the start
  file_identity last = loaded;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, interval_, [&] { return stopping_; })) {
    const file_identity now = identify(file_);
    // Taken once it is there and has not changed since the last look: a build writing it in place
    // is done by then.
    if (now.present && now == last && now != loaded) {
      lock.unlock();
      const bool taken = changed_();
      lock.lock();
      if (taken)
        loaded = now;
    }
    last = now;
  }
}

} // namespace vorn_host
