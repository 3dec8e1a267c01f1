// connection_pool: the threads that serve the HTTP server's connections, one each, started as
// connections arrive, up to a cap. A connection waiting for its first bytes or idle between
// requests holds its thread for the server's short keep-alive wait only, and a new connection never
// waits behind idle ones while the cap is not reached: one client cannot lock the others out by
// opening connections and sending nothing.
#ifndef VORN_HOST_SERVE_CONNECTION_POOL_H
#define VORN_HOST_SERVE_CONNECTION_POOL_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

namespace vorn_host {

class connection_pool : public httplib::TaskQueue {
public:
  explicit connection_pool(std::size_t maxThreads) : maxThreads_(maxThreads) {}
  ~connection_pool() override { shutdown(); }

  // One connection to serve: run at once on a free thread, or a new one while there are fewer than
  // the cap; else queued for the first thread to come free.
  void enqueue(std::function<void()> connection) override;
  // Lets the queued connections run and joins every thread.
  void shutdown() override;
  std::size_t threads() const;

private:
  void work();

  const std::size_t maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0; // threads waiting for a connection
  bool stopping_ = false;
};

// Ends the connection this request came on (from 127.0.0.1:`remotePort` to this server's
// `localPort`) once its answer is written; called on the thread serving it. Its socket is closed,
// which refuses what the client still sends, and /dev/null takes its place under the same descriptor,
// so that the library's next read fails (no socket) and the thread lets the connection go. A shutdown
// would not do: Linux goes on delivering data after one, so the rest of a refused body would be read
// as further requests, and once that is drained the client waits on a closed window. The HTTP library
// gives a handler no handle of its connection, so it is found among the process's sockets by its two
// ports.
void endConnection(int remotePort, int localPort);

} // namespace vorn_host

#endif
