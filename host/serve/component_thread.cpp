/*
 * Runs posted jobs one at a time, in the order posted, on a single thread that the constructor
 * starts. post() hands back a future, and loop() takes the job, runs it and fulfils the promise
 * behind that future. The queue, the running job and the two stop flags are shared under one
 * mutex.
 */
#include "serve/component_thread.h"

namespace vorn_host {

component_thread::component_thread(std::size_t queueLimit) : queueLimit_(queueLimit) {
  thread_ = std::thread([this] { loop(); });
}

component_thread::~component_thread() { stop(); }

std::optional<std::future<job_result>> component_thread::post(std::string what,
                                                              std::function<job_result()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || queue_.size() >= queueLimit_)
    return std::nullopt;
  // The future is taken under the same lock as the push, so loop() cannot move the entry away
  // first. A job already running has left the queue and does not count towards the limit.
  queue_.push_back({std::move(what), std::move(job), {}});
  std::future<job_result> result = queue_.back().done.get_future();
  wake_.notify_one();
  return result;
}

std::optional<std::pair<std::string, component_thread::clock::time_point>> component_thread::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void component_thread::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty())
      break; // stopping, and nothing left to do
    queued next = std::move(queue_.front());
    queue_.pop_front();
    running_.emplace(next.what, clock::now());
    // Released while the job runs, so that post() and running() still answer during a long call.
    lock.unlock();
    job_result result;
    try {
      result = next.job();
    } catch (const std::exception &e) {
      result = {false, std::string("the host failed: ") + e.what(), nlohmann::json::object()};
    }
    next.done.set_value(std::move(result));
    lock.lock();
    running_.reset();
  }
  finished_ = true;
  idle_.notify_all();
}

bool component_thread::stop(std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  wake_.notify_one();
  if (!thread_.joinable())
    return true;
  // join() has no time limit, so the timed wait is on finished_, which loop() sets once the queue
  // is drained.
  if (!idle_.wait_for(lock, patience, [&] { return finished_; })) {
    thread_.detach(); // stuck inside the component: it cannot be joined
    return false;
  }
  lock.unlock();
  thread_.join();
  return true;
}

} // namespace vorn_host
