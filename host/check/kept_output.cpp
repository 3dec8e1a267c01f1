/*
 * Bytes fill the head first, then the tail, which turns into a ring once full; total_ counts every
 * byte, so text can tell how many were dropped.
 */
#include "check/kept_output.h"

#include <algorithm>

namespace vorn_host {
namespace check {

void kept_output::add(const char *data, std::size_t n) {
  total_ += n;
  const std::size_t toHead = head_.size() < headRoom_ ? std::min(n, headRoom_ - head_.size()) : 0;
  head_.append(data, toHead);
  data += toHead;
  n -= toHead;
  if (n == 0 || tailRoom_ == 0)
    return;
  if (n >= tailRoom_) { // only the newest bytes count
    tail_.assign(data + (n - tailRoom_), tailRoom_);
    tailStart_ = 0;
    return;
  }
  const std::size_t fill = std::min(n, tailRoom_ - tail_.size());
  tail_.append(data, fill);
  // With room for 4, "abcd" then "ef" gives "efcd" and tailStart_ 2.
  for (std::size_t i = fill; i < n; ++i) { // full: overwrite the oldest
    tail_[tailStart_] = data[i];
    tailStart_ = (tailStart_ + 1) % tailRoom_;
  }
}

std::string kept_output::text() const {
  // Unrolls the ring from its oldest byte: "efcd" with start 2 reads "cdef".
  const std::string tail = tail_.substr(tailStart_) + tail_.substr(0, tailStart_);
  const std::size_t left = total_ - head_.size() - tail.size();
  if (left == 0)
    return head_ + tail;
  return head_ + "\n[... " + std::to_string(left) + " bytes left out ...]\n" + tail;
}

} // namespace check
} // namespace vorn_host
