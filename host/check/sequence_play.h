// Playing a sequence of steps on a fresh component and judging what it did, and shrinking a failing
// sequence to the shortest one that still fails the same way.
#ifndef VORN_HOST_CHECK_SEQUENCE_PLAY_H
#define VORN_HOST_CHECK_SEQUENCE_PLAY_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/random_steps.h"
#include "link/component_library.h"
#include "link/protocol_rules.h"

namespace vorn_host {
namespace check {

struct fault {
  std::optional<protocol_rule> broken; // none for a crash or a leak
  bool crashed = false;
  std::string reason;
};

// Which rules a check judges; breaches of the others are left to their own checks.
using rule_filter = bool (*)(protocol_rule);

// Creates a component on a fresh host, plays `steps`, deletes it; the first breach of a judged rule.
std::optional<fault> playSequence(const component_library &library, const std::string &path,
                                  const std::vector<step> &steps, rule_filter judged);
// The same in a child process where one can be forked: a crash there is a fault too.
std::optional<fault> playApart(const component_library &library, const std::string &path,
                               const std::vector<step> &steps, rule_filter judged);

// Drops steps, in chunks and then one by one, while `play` still gives a fault of the same kind;
// at most `budget` plays.
std::vector<step> shrink(std::vector<step> steps, const fault &original,
                         const std::function<std::optional<fault>(const std::vector<step> &)> &play,
                         std::size_t budget);

} // namespace check
} // namespace vorn_host

#endif
