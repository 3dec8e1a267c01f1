/*
 * Decides whether a request may be served by comparing its headers and token with the values the
 * guard was built with, and makes such tokens. check() runs its tests in a fixed order and returns
 * the first refusal, so the token is compared only once the headers have passed.
 */
#include "serve/request_guard.h"

#include <random>

namespace vorn_host {

namespace {
// Compares without stopping at the first difference, so that timing tells nothing of the token.
bool sameSecret(const std::string &a, const std::string &b) {
  // The loop indexes both strings by the length of `a`, so unequal lengths must leave here.
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}
} // namespace

bool request_guard::ownHost(const std::string &host) const {
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool request_guard::ownOrigin(const std::string &origin) const {
  const std::string scheme = "http://";
  return origin.compare(0, scheme.size(), scheme) == 0 && ownHost(origin.substr(scheme.size()));
}

std::optional<refusal> request_guard::check(const request_facts &r) const {
  if (!r.upgrade.empty())
    return refusal{403,
                   "protocol upgrades (WebSocket) are refused; the page's channel is server-sent events"};
  if (!ownHost(r.host))
    return refusal{403, "the Host \"" + r.host +
                            "\" is not this server's address (127.0.0.1:" + std::to_string(port_) + ")"};
  if (!r.origin.empty() && !ownOrigin(r.origin))
    return refusal{403, "cross-origin requests are refused (Origin \"" + r.origin + "\")"};
  if (!r.secFetchSite.empty() && r.secFetchSite != "same-origin" && r.secFetchSite != "none")
    return refusal{403, "cross-site requests are refused (Sec-Fetch-Site: " + r.secFetchSite + ")"};
  if (!r.token || !sameSecret(*r.token, token_))
    return refusal{403, r.token ? "the token is wrong; open the address vorn-host serve printed"
                                : "the token is missing; open the address vorn-host serve printed"};
  return std::nullopt;
}

std::string newToken() {
  std::random_device random;
  const char digits[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    const unsigned word = random();
    // Eight digits a word, lowest four bits first: 0x1A2B3C4D adds "d4c3b2a1", and four words make
    // 32 digits.
    for (int shift = 0; shift < 32; shift += 4)
      token += digits[(word >> shift) & 0xF];
  }
  return token;
}

} // namespace vorn_host
