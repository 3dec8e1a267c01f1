// Random sequences of host messages with hostile answers: the answer-ownership rules, and AS.
#include <algorithm>
#include <chrono>

#include "check/checks.h"
#include "check/sequence_play.h"

namespace vorn_host {
namespace check {

namespace {

// Kept sequences a random check plays, at most.
const std::size_t maxKept = 128;

struct sequence_plan {
  const char *check;       // its name, for saved failures
  std::uint32_t salt;      // keeps the checks' sequences apart for one seed
  std::uint32_t sequences; // how many
  std::size_t maxLength;   // steps in each, 1 to this
  judged_rules judged;
};

check_result runPlan(const check_options &o, const sequence_plan &plan) {
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  subj.library.close(); // the sequences are played in processes of their own
  std::vector<std::vector<step>> sequences;
  std::size_t steps = 0;
  // What exploration kept first (each reached code or a panel the others did not), then random
  // sequences, half of them grown from the kept ones.
  for (const std::vector<step> &kept : subj.inputs.corpus) {
    if (sequences.size() == maxKept)
      break;
    sequences.push_back(kept);
    steps += kept.size();
  }
  for (std::uint32_t i = 0; i < plan.sequences; ++i) {
    step_source source(mixSeed(o.seed, plan.salt, i), subj.inputs);
    sequences.push_back(source.sequence(plan.maxLength));
    steps += sequences.back().size();
  }
  const std::size_t kept = sequences.size() - plan.sequences;
  // A third of the check's time for the sequences, so that a hang among them is shrunk like any
  // fault in another third.
  const unsigned long playSeconds = o.timeout != 0 ? std::max(1ul, o.timeout / 3) : 0;
  const play_outcome played = playApart(o, sequences, plan.judged, playSeconds);
  // A process that died took its counts with it.
  const std::string exercised =
      played.counts.lives == 0 ? std::string() : played.counts.describe(subj.inputs);
  if (played.counts.answers != 0) // the sequences ran in another process: its facts come back here
    establish(fact_answer_handed_over);
  if (played.counts.replies != 0)
    establish(fact_request_answered);
  if (!played.found) {
    return check_result::pass(exercised, counted(sequences.size(), "sequence", "sequences") + ", " +
                                             counted(steps, "step", "steps") + ", seed " +
                                             std::to_string(o.seed) + "; " + subj.inputs.summary());
  }
  const fault &f = *played.found;
  const std::vector<step> &sequence = sequences[played.sequence];
  const bool hang = f.crashed && f.reason.find("did not return") != std::string::npos;
  const unsigned long replaySeconds = hang ? 1 : playSeconds; // a step that takes a second has hung
  const auto shrinkUntil =
      std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout != 0 ? o.timeout / 3 : 120);
  auto replay = [&](const std::vector<step> &s) {
    return std::chrono::steady_clock::now() < shrinkUntil
               ? playApart(o, {s}, plan.judged, replaySeconds).found
               : std::nullopt;
  };
  const std::vector<step> shortest = shrink(sequence, f, replay, 400);
  const std::optional<fault> shown = playApart(o, {shortest}, plan.judged, replaySeconds).found;
  const fault &reported = shown ? *shown : f;
  check_result r = check_result::fail(
      reported.reason, reported.broken ? ruleText(*reported.broken) : std::string(),
      "seed " + std::to_string(o.seed) + ", sequence " + std::to_string(played.sequence + 1) +
          (played.sequence < kept ? " (kept by exploration)" : "") + " of " +
          counted(sequence.size(), "step", "steps") + "; shortest (" +
          counted(shortest.size(), "step", "steps") + "): " + describe(shortest));
  r.exercised = exercised;
  r.session = sessionLines(shortest);
  const std::string saved = saveFailure(o, plan.check, r.session);
  if (!saved.empty())
    r.detail += "; saved as " + saved;
  if (reported.crashed)
    r.result = outcome::crashed;
  return r;
}

} // namespace

check_result checkOwnership(const check_options &o) {
  return runPlan(o, {"ownership", 1, 64, 40, judged_rules::ownership});
}

check_result checkDeletion(const check_options &o) {
  return runPlan(o, {"deletion", 2, 32, 12, judged_rules::deletion});
}

} // namespace check
} // namespace vorn_host
