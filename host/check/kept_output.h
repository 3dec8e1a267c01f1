// What a job's process wrote to its standard output and error, kept as it arrives in bounded
// memory: the first bytes and the last, with the count of those left out between them. A component
// that writes gigabytes costs the checker no more than the two ends.
#ifndef VORN_HOST_CHECK_KEPT_OUTPUT_H
#define VORN_HOST_CHECK_KEPT_OUTPUT_H

#include <cstddef>
#include <string>

namespace vorn_host {
namespace check {

class kept_output {
public:
  // Keeps at most `headBytes` of the start and `tailBytes` of the end (32 KiB each by default).
  explicit kept_output(std::size_t headBytes = 32 * 1024, std::size_t tailBytes = 32 * 1024)
      : headRoom_(headBytes), tailRoom_(tailBytes) {}

  void add(const char *data, std::size_t n);
  std::size_t total() const { return total_; }
  // The whole output when it fitted; else its head, a line "[... N bytes left out ...]", its tail.
  std::string text() const;

private:
  std::size_t headRoom_, tailRoom_;
  std::string head_;
  std::string tail_; // a ring of tailRoom_ bytes once full; tailStart_ is its oldest byte
  std::size_t tailStart_ = 0;
  std::size_t total_ = 0;
};

} // namespace check
} // namespace vorn_host

#endif
