// The soak's steps again, after the soak: to find the steps that reach a leak (a run of them that,
// repeated on one component after the steps before it, makes the heap grow) and shrink them to a
// session; the steps are made again from the soak's seed and the inputs it had learned at each step,
// so that the soak itself keeps nothing that would count as growth.
#ifndef VORN_HOST_CHECK_SOAK_REPLAY_H
#define VORN_HOST_CHECK_SOAK_REPLAY_H

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check/inputs.h"
#include "check/platform/heap_probe.h"
#include "check/random_steps.h"
#include "link/component_library.h"

namespace vorn_host {
namespace check {

// Growth of the component's own blocks and bytes from one measure to a later one: a block more, or
// more than a little text (bounded state whose texts vary in length, a count shown in more digits,
// moves its bytes a little either way).
bool ownGrowth(const heap_figures &from, const heap_figures &to);

// The inputs a soak started with and those it learned later (after which step), to make its steps
// again.
struct soak_steps {
  std::uint32_t seed = 0;
  input_vocabulary start;
  std::vector<std::pair<unsigned long, input_vocabulary>> learned; // after step N, these inputs

  std::vector<step> make(unsigned long count) const;

  // Notes that the heap held more after step `done` (kept in a fixed ring: noting allocates nothing,
  // so the soak's figures stay the component's); the last ones noted, latest first.
  void grew(unsigned long done) { grewAt_[grewCount_++ % grewKept] = done; }
  std::vector<unsigned long> grown() const;

private:
  static const std::size_t grewKept = 64;
  unsigned long grewAt_[grewKept] = {};
  std::size_t grewCount_ = 0;
};

// A leak reached: `repeated` played again and again after `prefix` makes the heap grow.
struct leaking_run {
  bool found = false;
  std::vector<step> prefix, repeated;
  heap_figures before, after; // over 32 repetitions
};

// Finds a run of the soak's `steps` that leaks when repeated (first the single steps after which the
// heap grew, `grown`, counted from 1; then runs of the soak) and shrinks it and the steps before it,
// until `deadline`.
leaking_run findLeakingRun(const component_library &library, const std::string &path,
                           const std::vector<step> &steps, const std::vector<unsigned long> &grown,
                           std::chrono::steady_clock::time_point deadline);

// The run as a session: the prefix, then the repeated steps, with a comment saying so.
std::string leakSession(const leaking_run &run);

} // namespace check
} // namespace vorn_host

#endif
