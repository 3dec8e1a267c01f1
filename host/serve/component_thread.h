// component_thread: the one thread that calls into the component, as a real host's user-interface
// thread does. Other threads (the HTTP server's) hand it jobs through a bounded queue and wait for
// their results; they never call the component themselves.
#ifndef VORN_HOST_SERVE_COMPONENT_THREAD_H
#define VORN_HOST_SERVE_COMPONENT_THREAD_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace vorn_host {

// What a job gives back to whoever posted it: a result for the page, or an error for it.
struct job_result {
  bool ok = true;
  std::string error;                               // when not ok: one line for the page
  nlohmann::json value = nlohmann::json::object(); // when ok: what the page is told
};

class component_thread {
public:
  using clock = std::chrono::steady_clock;

  explicit component_thread(std::size_t queueLimit = 256);
  component_thread(const component_thread &) = delete;
  component_thread &operator=(const component_thread &) = delete;
  ~component_thread(); // stop()s

  // Queues `job`, named `what` for reports. None when the queue is full or stopped.
  std::optional<std::future<job_result>> post(std::string what, std::function<job_result()> job);
  // The job running now and since when, if any.
  std::optional<std::pair<std::string, clock::time_point>> running() const;
  // Refuses new jobs, lets the queued ones run and joins the thread. When a job does not return
  // within `patience` (a hung component) the thread is left behind and false is returned.
  bool stop(std::chrono::milliseconds patience = std::chrono::milliseconds(3000));

private:
  struct queued {
    std::string what;
    std::function<job_result()> job;
    std::promise<job_result> done;
  };
  void loop();

  const std::size_t queueLimit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<queued> queue_;
  bool stopping_ = false;
  bool finished_ = false;
  std::optional<std::pair<std::string, clock::time_point>> running_;
  std::thread thread_;
};

} // namespace vorn_host

#endif
