// request_guard: what every request to `vorn-host serve` must show before it is served. The server
// listens on 127.0.0.1 only, and a page from any other site must not reach the component either:
//   - the token printed at start, in the query (?token=...), on every request;
//   - a Host that is this server's own address and port (a name that resolves here by DNS rebinding
//     is refused);
//   - no Origin but this server's own, and no cross-site fetch (Sec-Fetch-Site);
//   - no protocol upgrade (WebSocket): the page's channel is server-sent events.
#ifndef VORN_HOST_SERVE_REQUEST_GUARD_H
#define VORN_HOST_SERVE_REQUEST_GUARD_H

#include <optional>
#include <string>

namespace vorn_host {

// What the guard reads of a request; an absent header is empty.
struct request_facts {
  std::string host;
  std::string origin;
  std::string secFetchSite;
  std::string upgrade;
  std::optional<std::string> token;
};

struct refusal {
  int status; // the HTTP status
  std::string reason;
};

class request_guard {
public:
  request_guard(std::string token, int port) : token_(std::move(token)), port_(port) {}
  // None when the request may be served.
  std::optional<refusal> check(const request_facts &r) const;
  const std::string &token() const { return token_; }

private:
  bool ownHost(const std::string &host) const;
  bool ownOrigin(const std::string &origin) const;

  std::string token_;
  int port_;
};

// A fresh token: 128 random bits in hexadecimal.
std::string newToken();

} // namespace vorn_host

#endif
