// library_watch: `serve --watch`. A thread that looks at the library's file a few times a second and,
// when a build has replaced it (another file, size or time) and it has stayed the same for one look,
// calls `changed`; again after each later replacement. A file that is gone or being written is
// waited for.
#ifndef VORN_HOST_SERVE_LIBRARY_WATCH_H
#define VORN_HOST_SERVE_LIBRARY_WATCH_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vorn_host {

class library_watch {
public:
  // `changed` runs on the watch's thread; it returns false when it could not take the change yet
  // (it is asked again at the next look).
  library_watch(std::string file, std::function<bool()> changed,
                std::chrono::milliseconds interval = std::chrono::milliseconds(200));
  library_watch(const library_watch &) = delete;
  library_watch &operator=(const library_watch &) = delete;
  ~library_watch(); // stops the thread

private:
  void run();

  std::string file_;
  std::function<bool()> changed_;
  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace vorn_host

#endif
