// Random sequences of host messages with hostile answers: the answer-ownership rules, and AS.
#include "check/checks.h"
#include "check/sequence_play.h"

namespace vorn_host {
namespace check {

namespace {

struct sequence_plan {
  std::uint32_t salt;      // keeps the checks' sequences apart for one seed
  std::uint32_t sequences; // how many
  std::size_t maxLength;   // steps in each, 1 to this
  rule_filter judged;
};

bool ownershipRules(protocol_rule r) {
  return r == protocol_rule::answer_handed_back || r == protocol_rule::answer_handed_back_once ||
         r == protocol_rule::answer_not_read_after || r == protocol_rule::component_sends;
}
bool deletionRules(protocol_rule r) { return r == protocol_rule::as_once || r == protocol_rule::as_last; }

check_result runPlan(const check_options &o, const sequence_plan &plan) {
  component_library library;
  check_result failure;
  if (!openLibrary(o, library, failure))
    return failure;
  std::size_t steps = 0;
  for (std::uint32_t i = 0; i < plan.sequences; ++i) {
    step_source source(mixSeed(o.seed, plan.salt, i));
    const std::vector<step> sequence = source.sequence(plan.maxLength);
    steps += sequence.size();
    const std::optional<fault> f = playApart(library, o.path, sequence, plan.judged);
    if (!f)
      continue;
    auto replay = [&](const std::vector<step> &s) { return playApart(library, o.path, s, plan.judged); };
    const std::vector<step> shortest = shrink(sequence, *f, replay, 400);
    const std::optional<fault> shown = replay(shortest);
    const fault &reported = shown ? *shown : *f;
    check_result r =
        check_result::fail(reported.reason, f->crashed ? std::string() : ruleText(*reported.broken),
                           "seed " + std::to_string(o.seed) + ", sequence " + std::to_string(i + 1) + " of " +
                               counted(sequence.size(), "step", "steps") + "; shortest (" +
                               counted(shortest.size(), "step", "steps") + "): " + describe(shortest));
    if (f->crashed)
      r.result = outcome::crashed;
    return r;
  }
  return check_result::pass(std::to_string(plan.sequences) + " sequences, " + std::to_string(steps) +
                            " steps, seed " + std::to_string(o.seed));
}

} // namespace

check_result checkOwnership(const check_options &o) { return runPlan(o, {1, 64, 40, ownershipRules}); }

check_result checkDeletion(const check_options &o) { return runPlan(o, {2, 32, 12, deletionRules}); }

} // namespace check
} // namespace vorn_host
