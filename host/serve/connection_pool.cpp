/*
 * Serves queued connections on worker threads, adding workers on demand up to a cap, and
 * separately cuts one connection found by its ports. enqueue() and work() share the queue and the
 * idle count under one mutex, which is released while a connection is served. endConnection() uses
 * none of that state.
 */
#include "serve/connection_pool.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn_host {

void connection_pool::enqueue(std::function<void()> connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(connection));
  // A notified thread counts as idle until it wakes, so idle_ is compared with the whole queue:
  // with 2 idle and 3 queued, 2 < 3 starts another thread.
  if (idle_ < queue_.size() && threads_.size() < maxThreads_)
    threads_.emplace_back([this] { work(); });
  else
    wake_.notify_one();
}

void connection_pool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty())
      return; // stopping, and nothing left to serve
    std::function<void()> connection = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    connection();
    lock.lock();
  }
}

void connection_pool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Swapped out so that the joins run without the mutex, which the workers need to finish; a
    // second call finds nothing to join.
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread &t : threads)
    t.join();
}

std::size_t connection_pool::threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

namespace {
int portOf(const sockaddr_storage &address) {
  return address.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port) : -1;
}
} // namespace

void endConnection(int remotePort, int localPort) {
  rlimit files{};
  const rlim_t last =
      getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? files.rlim_cur : 65536;
  for (int fd = 0; fd < static_cast<int>(last); ++fd) {
    sockaddr_storage peer{}, own{};
    socklen_t peerSize = sizeof peer, ownSize = sizeof own;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) == 0 && portOf(peer) == remotePort &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&own), &ownSize) == 0 && portOf(own) == localPort) {
      const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (nothing >= 0) {
        // dup2 closes the socket and refills its number in one step, so no other thread can be
        // given that number in between.
        dup2(nothing, fd);
        close(nothing);
      }
      return;
    }
  }
}

} // namespace vorn_host
