// The checker's host: the reference host link answering every command the way the current step asks
// (properly, or null, empty, without "=", a megabyte long, for another property).
#ifndef VORN_HOST_CHECK_HOSTILE_HOST_H
#define VORN_HOST_CHECK_HOSTILE_HOST_H

#include <optional>
#include <string>

#include "check/random_steps.h"
#include "link/host_link.h"

namespace vorn_host {
namespace check {

class hostile_host : public host_link {
public:
  answer_mode mode = answer_mode::proper;
  std::optional<std::string> answer(const std::string &command) override;

  // Delivers one step to the attached component, with its answer mode.
  void play(const step &s);
  // True when a command the component sent holds a byte of a handed-back (poisoned) answer: it read
  // the answer after handing it back.
  bool sentPoison() const;
};

} // namespace check
} // namespace vorn_host

#endif
