// Random sequences of host messages with hostile answers: the answer-ownership rules, and AS.
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "check/checks.h"
#include "check/platform/heap_probe.h"
#include "check/record_fields.h"
#include "check/sequence_play.h"

namespace vorn_host {
namespace check {

namespace {

// Kept sequences a random check plays, at most.
const std::size_t maxKept = 128;
// Plays a shrink may take.
const std::size_t shrinkBudget = 400;

// The shrink job's input: the rules, the fault's rule (-1: none) and the sequence.
std::string shrinkInput(judged_rules judged, const fault &f, const std::vector<step> &sequence) {
  std::string input;
  putField(input, std::to_string(static_cast<int>(judged)));
  putField(input, std::to_string(f.broken ? static_cast<int>(*f.broken) : -1));
  return input + serialize(sequence);
}

// Shrinks a sequence whose fault leaves the process standing (a broken rule the host saw) in one
// process of its own, each candidate on a fresh component there, as the check played its sequences:
// a process per candidate costs more than the play (most, under an emulator). None when that process
// did not come back (a candidate crashed, hung or read retired pages, or the time ran out).
std::optional<std::vector<step>> shrinkTogether(const check_options &o, judged_rules judged, const fault &f,
                                                const std::vector<step> &sequence, unsigned long seconds) {
  if (f.crashed || seconds == 0)
    return std::nullopt;
  const apart_end end = runApart(o, {"shrink", shrinkInput(judged, f, sequence)}, seconds, false);
  std::size_t at = 0;
  std::vector<step> shortest;
  if (!end.returned() || !deserialize(end.output, at, shortest))
    return std::nullopt;
  return shortest;
}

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
  // Shrunk in one process first; where that cannot be, or its shortest sequence alone in a fresh
  // process does not fail the same way (the library kept state from one candidate to the next), a
  // process per play. Half the time left goes to the first, so that the second still has some.
  const auto secondsLeft = [&] {
    const auto now = std::chrono::steady_clock::now();
    return now < shrinkUntil
               ? static_cast<unsigned long>(
                     std::chrono::duration_cast<std::chrono::seconds>(shrinkUntil - now).count())
               : 0ul;
  };
  std::optional<std::vector<step>> shrunk = shrinkTogether(o, plan.judged, f, sequence, secondsLeft() / 2);
  std::optional<fault> shown;
  if (shrunk)
    shown = playApart(o, {*shrunk}, plan.judged, replaySeconds).found;
  if (!shrunk || !shown || !sameKind(*shown, f)) {
    shrunk = shrink(sequence, f, replay, shrinkBudget);
    shown = playApart(o, {*shrunk}, plan.judged, replaySeconds).found;
  }
  const std::vector<step> &shortest = *shrunk;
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

std::string shrinkJob(const check_options &o, const std::string &input) {
  std::size_t at = 0;
  std::string judged, rule;
  std::vector<step> sequence;
  if (!takeField(input, at, judged) || !takeField(input, at, rule) || !deserialize(input, at, sequence))
    throw std::runtime_error("the shrink job's input is not whole");
  const judged_rules rules = static_cast<judged_rules>(std::stoi(judged));
  const int r = std::stoi(rule);
  const fault original{r < 0 ? std::nullopt : std::optional<protocol_rule>(static_cast<protocol_rule>(r)),
                       false, std::string()};
  component_library library;
  if (!library.open(o.library))
    throw std::runtime_error("the library does not load: " + library.error());
  watchLibrary(o.library);
  auto play = [&](const std::vector<step> &s) { return playHere(library, o.path, {s}, rules).found; };
  return serialize(shrink(sequence, original, play, shrinkBudget));
}

check_result checkOwnership(const check_options &o) {
  return runPlan(o, {"ownership", 1, 64, 40, judged_rules::ownership});
}

check_result checkDeletion(const check_options &o) {
  return runPlan(o, {"deletion", 2, 32, 12, judged_rules::deletion});
}

} // namespace check
} // namespace vorn_host
