// Playing sequences of steps on fresh components and judging what they did, apart from the checker's
// process so that a crash, an exit, an exception or a hang is a fault too; and shrinking a failing
// sequence to the shortest one that still fails the same way.
#ifndef VORN_HOST_CHECK_SEQUENCE_PLAY_H
#define VORN_HOST_CHECK_SEQUENCE_PLAY_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/hostile_host.h"
#include "check/platform/isolation.h"
#include "check/random_steps.h"
#include "link/component_library.h"
#include "link/protocol_rules.h"

namespace vorn_host {
namespace check {

struct fault {
  std::optional<protocol_rule> broken; // none for a crash
  bool crashed = false;                // the process ended: signal, exit, exception, timeout
  std::string reason;
  std::string hungAt =
      std::string(); // for a process that ran out of time: the step (or activity) it did not return from
};

// The same fault for a shrink: the same rule, or the same way of ending; a hang at the same step (a
// replay that ran out of time elsewhere, say while a loaded machine started it, is another fault).
bool sameKind(const fault &a, const fault &b);

// The sequence check playing (every rule is judged in each).
enum class judged_rules { ownership, deletion };
// What a read of pages retired for `rule` was, in words.
std::string faultedRead(protocol_rule rule);

// What playing gave: the first fault (with the sequence it was in), and what was exercised.
struct play_outcome {
  std::optional<fault> found;
  std::size_t sequence = 0; // index of the sequence with the fault
  exercise counts;
};

// Creates a component on a fresh host for each sequence, plays it, deletes it; stops at the first
// fault of a judged rule. In this process.
play_outcome playHere(const component_library &library, const std::string &path,
                      const std::vector<std::vector<step>> &sequences, judged_rules rules);
// The same in a process of its own (the job "play"), killed after `seconds` (0: no limit), which a
// hang is then reported as.
play_outcome playApart(const check_options &o, const std::vector<std::vector<step>> &sequences,
                       judged_rules rules, unsigned long seconds = 0);
// The job "play": its input and output as records.
std::string playJob(const check_options &o, const std::string &input);
// How a process that ended while playing is reported.
fault faultOfEnd(const apart_end &end);

// Drops steps, in chunks and then one by one, while `play` still gives a fault of the same kind;
// at most `budget` plays.
std::vector<step> shrink(std::vector<step> steps, const fault &original,
                         const std::function<std::optional<fault>(const std::vector<step> &)> &play,
                         std::size_t budget);

// Writes a failing sequence's session lines into --save-failures DIR as CHECK-seedN.session; the
// file's name, or empty when none is asked for or it cannot be written.
std::string saveFailure(const check_options &o, const char *check, const std::string &lines);

} // namespace check
} // namespace vorn_host

#endif
