#include "check/soak_replay.h"

#include <algorithm>
#include <optional>

#include "check/guarded_component.h"
#include "check/hostile_host.h"
#include "check/platform/isolation.h"
#include "check/sequence_play.h"

namespace vorn_host {
namespace check {

namespace {

const int repetitions = 32;

void playQuietly(hostile_host &host, const step &s, const char *what) {
  noteActivity(std::string(what) + describe(s));
  host.play(s);
  host.verdict(std::string()); // the soak judged the rules; here only the heap counts
}

// Whether repeating `repeated` after `prefix` on one component grows the heap: one repetition
// settles what the steps allocate on first use, then 32 are measured.
bool leaksOnRepeat(const component_library &library, const std::string &path, const std::vector<step> &prefix,
                   const std::vector<step> &repeated, heap_figures *before = nullptr,
                   heap_figures *after = nullptr) {
  if (repeated.empty())
    return false;
  hostile_host host;
  if (!host.create(library, path))
    return false;
  for (const step &s : prefix)
    playQuietly(host, s, "replaying the soak: ");
  for (const step &s : repeated)
    playQuietly(host, s, "repeating a step: ");
  const heap_figures start = heapNow();
  for (int round = 0; round < repetitions; ++round)
    for (const step &s : repeated)
      playQuietly(host, s, "repeating a step: ");
  const heap_figures end = heapNow();
  host.destroy();
  if (before)
    *before = start;
  if (after)
    *after = end;
  // The component's own blocks: what the host keeps of its texts is not its leak.
  heap_figures from, to;
  from.blocks = start.componentBlocks;
  from.bytes = start.componentBytes;
  to.blocks = end.componentBlocks;
  to.bytes = end.componentBytes;
  return ownGrowth(from, to);
}

std::vector<step> slice(const std::vector<step> &steps, std::size_t from, std::size_t to) {
  return std::vector<step>(steps.begin() + static_cast<std::ptrdiff_t>(from),
                           steps.begin() + static_cast<std::ptrdiff_t>(std::min(to, steps.size())));
}

} // namespace

bool ownGrowth(const heap_figures &from, const heap_figures &to) {
  return to.blocks > from.blocks || to.bytes > from.bytes + 1024;
}

std::vector<step> soak_steps::make(unsigned long count) const {
  input_vocabulary inputs = start;
  step_source source(seed, inputs, step_mix::soak);
  std::vector<step> out;
  out.reserve(count);
  std::size_t next = 0;
  for (unsigned long done = 1; done <= count; ++done) {
    out.push_back(source.next());
    if (next < learned.size() && learned[next].first == done)
      inputs = learned[next++].second; // the source reads the inputs it was made with: now these
  }
  return out;
}

std::vector<unsigned long> soak_steps::grown() const {
  std::vector<unsigned long> out;
  for (std::size_t i = 0; i < grewCount_ && i < grewKept; ++i)
    out.push_back(grewAt_[(grewCount_ - 1 - i) % grewKept]);
  return out;
}

leaking_run findLeakingRun(const component_library &library, const std::string &path,
                           const std::vector<step> &steps, const std::vector<unsigned long> &grown,
                           std::chrono::steady_clock::time_point deadline) {
  leaking_run run;
  const std::size_t n = steps.size();
  auto tryRun = [&](std::vector<step> prefix, std::vector<step> repeated) {
    if (run.found || std::chrono::steady_clock::now() > deadline ||
        !leaksOnRepeat(library, path, prefix, repeated))
      return;
    run.found = true;
    run.prefix = std::move(prefix);
    run.repeated = std::move(repeated);
  };
  // One step after which the heap grew, repeated: most leaks are one step's.
  auto trySteps = [&](bool afterSoak) {
    std::size_t tried = 0;
    for (unsigned long at : grown)
      if (tried++ < 16 && at != 0 && at <= n)
        tryRun(afterSoak ? slice(steps, 0, at - 1) : std::vector<step>(), slice(steps, at - 1, at));
  };
  // Most leaks need no steps before them, so the steps, then a short run late in the soak (for a
  // leak reached only now and then), are tried alone on a fresh component before anything is tried
  // after the soak's steps before it (a replay of up to the whole soak, and a longer session).
  trySteps(false);
  for (std::size_t from : {n / 2, 3 * n / 4})
    if (from + 256 <= n)
      tryRun(std::vector<step>(), slice(steps, from, from + 256));
  trySteps(true);
  // Short runs late in the soak first (the leak showed there), then longer ones.
  for (std::size_t window : {std::size_t(256), std::size_t(2048), n - n / 2})
    for (std::size_t from : {n / 2, 3 * n / 4, n / 4, std::size_t(0)})
      if (from + window <= n)
        tryRun(slice(steps, 0, from), slice(steps, from, from + window));
  if (!run.found)
    return run;
  const fault leak{std::nullopt, false, "leak"};
  auto inTime = [&] { return std::chrono::steady_clock::now() < deadline; };
  // The steps before first (most leaks need none, which the first try shows), then the run.
  run.prefix = shrink(
      run.prefix, leak,
      [&](const std::vector<step> &p) {
        return inTime() && leaksOnRepeat(library, path, p, run.repeated) ? std::optional<fault>(leak)
                                                                         : std::nullopt;
      },
      400);
  run.repeated = shrink(
      run.repeated, leak,
      [&](const std::vector<step> &r) {
        return inTime() && leaksOnRepeat(library, path, run.prefix, r) ? std::optional<fault>(leak)
                                                                       : std::nullopt;
      },
      400);
  leaksOnRepeat(library, path, run.prefix, run.repeated, &run.before, &run.after);
  return run;
}

std::string leakSession(const leaking_run &run) {
  std::string lines = sessionLines(run.prefix);
  lines.erase(lines.size() - std::string("delete\n").size()); // the run follows before the deletion
  return lines +
         "# each time the next steps are played, the heap grows: a leak (vorn-host run replays them; "
         "run it under valgrind --leak-check=full to see the blocks)\n" +
         sessionLines(run.repeated);
}

} // namespace check
} // namespace vorn_host
