// panel_server: the HTTP side of `vorn-host serve`. It serves the page, the live channel of events
// (server-sent events, /events) and the page's actions (POST /api), each guarded by request_guard.
// Its handlers run on the HTTP library's threads and never call the component: actions become jobs
// for the component thread, and their results come back to the page.
//   GET  /, /panel.css, /panel.js   the page
//   GET  /events                    text/event-stream of the hub's events, a snapshot first
//   POST /api                       one action, application/json, at most `bodyLimit` bytes and
//                                   `jsonDepth` levels deep
//   GET  /session                   what was done, as a session file (a download)
#ifndef VORN_HOST_SERVE_PANEL_SERVER_H
#define VORN_HOST_SERVE_PANEL_SERVER_H

#include <chrono>
#include <memory>
#include <string>

#include "serve/component_thread.h"
#include "serve/event_hub.h"
#include "serve/panel_driver.h"

namespace vorn_host {

struct server_limits {
  std::size_t bodyLimit = 64 * 1024;         // bytes of a request body, refused as they arrive
  std::size_t drainLimit = 1024 * 1024;      // bytes read and dropped beyond it before the connection ends
  int jsonDepth = 16;                        // levels of arrays and objects in an action
  std::chrono::milliseconds hangAfter{5000}; // a call into the component this long is reported
  int idleSeconds = 5;           // a connection's wait for a request's first bytes, and idle between requests
  std::size_t connections = 256; // served at once, each on a thread of its own; more wait their turn
};

class panel_server {
public:
  panel_server(event_hub &hub, component_thread &thread, panel_driver &driver, server_limits limits);
  ~panel_server();

  // Binds 127.0.0.1:`port` (0: a free port). False, with the reason in `error`, when it cannot.
  bool bind(int port, std::string &error);
  int port() const;
  const std::string &token() const;
  // Serves until stop(); returns after it.
  void serve();
  // Ends serve() and every open channel. Safe from any thread.
  void stop();

private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

} // namespace vorn_host

#endif
