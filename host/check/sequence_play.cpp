/*
 * Plays step sequences on fresh components and turns breaches, crashes and hangs into a fault.
 * playApart() packs the sequences into a record for another process, where playJob() unpacks them,
 * runs playHere() and packs the outcome. If that process does not return normally, faultOfEnd()
 * builds the fault from the last activity noted, so the texts given to noteActivity() are also a
 * format that is parsed. shrink() replays shorter sequences through a callback and compares the
 * faults with sameKind().
 */
#include "check/sequence_play.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "check/guarded_component.h"
#include "check/platform/guarded_pages.h"
#include "check/platform/heap_probe.h"
#include "check/record_fields.h"

namespace vorn_host {
namespace check {

namespace {

// Every rule is judged in every sequence: the first breach is the fault.
std::optional<fault> judgedBreach(hostile_host &host, judged_rules, const std::string &when) {
  std::optional<fault> found;
  if (!host.breaches().empty())
    found = fault{host.breaches().front().rule, false, when + ": " + host.breaches().front().text};
  // Cleared after every judgement, so that the next one sees only what happened since. The fault
  // has to be built before this.
  host.ledger().clearBreaches();
  host.clearTranscript();
  return found;
}

} // namespace

// The reason is ignored because it names a step number, which changes as steps are dropped.
// Crashes that are not hangs have an empty hungAt and so count as the same kind, whatever signal
// or exit ended them.
bool sameKind(const fault &a, const fault &b) {
  return a.crashed == b.crashed && a.broken == b.broken && a.hungAt == b.hungAt;
}

std::string faultedRead(protocol_rule rule) {
  if (rule == protocol_rule::answer_not_read_after)
    return "read a TG or XI answer after handing it back (its pages were unreadable)";
  return "read a text or record the host lent for a call after the call returned (its pages were unreadable)";
}

// The outer loop stops at the first fault, so out.sequence is then the index of the faulty
// sequence. A component that cannot be created is skipped without adding to the counts.
play_outcome playHere(const component_library &library, const std::string &path,
                      const std::vector<std::vector<step>> &sequences, judged_rules rules) {
  play_outcome out;
  for (std::size_t q = 0; q < sequences.size() && !out.found; ++q) {
    // Counted from 1 for the reader; playApart() subtracts 1 again. faultOfEnd() relies on
    // "sequence " at the start and on the ", " after the number.
    const std::string where = "sequence " + std::to_string(q + 1) + ", ";
    out.sequence = q;
    hostile_host host;
    noteActivity(where + "creating the component");
    if (!host.create(library, path))
      continue; // judged by the creation check
    host.ledger().callReturned("the creation");
    out.found = judgedBreach(host, rules, "creation");
    const std::vector<step> &steps = sequences[q];
    for (std::size_t i = 0; i < steps.size() && !out.found; ++i) {
      noteActivity(where + "step " + std::to_string(i + 1) + ": " + describe(steps[i]));
      host.play(steps[i]);
      out.found = judgedBreach(host, rules, "step " + std::to_string(i + 1));
    }
    noteActivity(where + "deleting the component");
    // The component is deleted even after a fault, but the deletion is judged only if nothing was
    // found before, so the earlier fault is the one reported.
    host.destroy();
    if (!out.found)
      out.found = judgedBreach(host, rules, "deletion");
    out.counts.add(host.counts);
  }
  return out;
}

// The input holds the rules, the number of sequences and then each sequence. The output holds the
// sequence index, a found flag, the rule and reason if the flag is "1", and the counts.
// playApart() writes and reads the same order, so both must change together.
std::string playJob(const check_options &o, const std::string &input) {
  std::size_t at = 0;
  std::string rules;
  std::vector<std::vector<step>> sequences;
  std::string count;
  if (!takeField(input, at, rules) || !takeField(input, at, count))
    throw std::runtime_error("the play job's input is not whole");
  sequences.resize(std::stoul(count));
  for (std::vector<step> &s : sequences)
    if (!deserialize(input, at, s))
      throw std::runtime_error("the play job's input is not whole");
  component_library library;
  if (!library.open(o.library))
    throw std::runtime_error("the library does not load: " + library.error());
  watchLibrary(o.library);
  const play_outcome p = playHere(library, o.path, sequences, static_cast<judged_rules>(std::stoi(rules)));
  std::string out;
  putField(out, std::to_string(p.sequence));
  putField(out, p.found ? "1" : "0");
  if (p.found) {
    // -1 stands for a fault without a rule. The crashed flag is not sent, because a process that
    // crashed never gets this far.
    putField(out, std::to_string(p.found->broken ? static_cast<int>(*p.found->broken) : -1));
    putField(out, p.found->reason);
  }
  return out + p.counts.serialize();
}

fault faultOfEnd(const apart_end &end) {
  std::string at = end.activity;
  const std::size_t comma = at.find(", ");
  // Removes the sequence prefix: "sequence 2, step 3: numbered 5" becomes "step 3: numbered 5".
  // Activities that do not start this way stay whole.
  if (at.compare(0, 9, "sequence ") == 0 && comma != std::string::npos)
    at = at.substr(comma + 2);
  protocol_rule verdict;
  // A verdict that names a rule comes before the way the process ended, so the fault counts as a
  // breach of that rule and not as a crash.
  if (ruleNamed(end.verdict, verdict))
    return fault{verdict, false, faultedRead(verdict) + ", " + at};
  std::string what;
  switch (end.ended) {
  case apart_end::how::exception:
    what = "an exception left the component: " + end.words;
    break;
  case apart_end::how::exited:
    what = "the component " + end.words;
    break;
  case apart_end::how::signalled:
    what = "the process " + end.words;
    break;
  case apart_end::how::timed_out:
    what = "the component did not return: the process " + end.words;
    break;
  default:
    what = "the process " + end.words;
  }
  // Chooses the joining word: "at step 3: ..." for a step, "while creating the component" for
  // other activities.
  const bool atStep = at.compare(0, 5, "step ") == 0 || at.compare(0, 10, "soak step ") == 0;
  fault f{std::nullopt, true, what + (at.empty() ? std::string() : (atStep ? " at " : " while ") + at)};
  if (end.ended == apart_end::how::timed_out) {
    // The step itself, without its number: a shorter sequence reaches the same step sooner.
    const std::size_t colon = at.find(": ");
    // "step 3: numbered 5 (answers null)" is kept as "numbered 5 (answers null)", so the hang
    // still compares equal when the step has moved to another position.
    f.hungAt = atStep && colon != std::string::npos ? at.substr(colon + 2) : at;
    // Keeps a hang with no known activity apart from a crash, whose hungAt is empty.
    if (f.hungAt.empty())
      f.hungAt = "(nothing)";
  }
  return f;
}

play_outcome playApart(const check_options &o, const std::vector<std::vector<step>> &sequences,
                       judged_rules rules, unsigned long seconds) {
  std::string input;
  putField(input, std::to_string(static_cast<int>(rules)));
  putField(input, std::to_string(sequences.size()));
  for (const std::vector<step> &s : sequences)
    input += serialize(s);
  const apart_end end = runApart(o, {"play", input}, seconds, false);
  play_outcome p;
  if (!end.returned()) {
    p.found = faultOfEnd(end);
    const std::size_t comma = end.activity.find(", ");
    // Skips the nine characters of "sequence " and turns the number into an index: "sequence 4,
    // step 2" gives 3. Without that prefix the index stays 0, and in either case the counts stay
    // at their defaults.
    if (end.activity.compare(0, 9, "sequence ") == 0 && comma != std::string::npos)
      p.sequence = std::strtoul(end.activity.c_str() + 9, nullptr, 10) - 1;
    return p;
  }
  std::size_t at = 0;
  std::string index, found, rule, reason;
  if (!takeField(end.output, at, index) || !takeField(end.output, at, found))
    throw std::runtime_error("the play job's result is not whole");
  p.sequence = std::stoul(index);
  if (found == "1") {
    if (!takeField(end.output, at, rule) || !takeField(end.output, at, reason))
      throw std::runtime_error("the play job's result is not whole");
    const int r = std::stoi(rule);
    p.found = fault{r < 0 ? std::nullopt : std::optional<protocol_rule>(static_cast<protocol_rule>(r)), false,
                    reason};
  }
  if (!p.counts.deserialize(end.output, at))
    throw std::runtime_error("the play job's result is not whole");
  return p;
}

// Returns either the steps it was given or a shorter list that has been played and failed the same
// way, so running out of budget still leaves a valid result.
std::vector<step> shrink(std::vector<step> steps, const fault &original,
                         const std::function<std::optional<fault>(const std::vector<step> &)> &play,
                         std::size_t budget) {
  // Tries no steps at all first: a fault in creation or deletion needs none, and one play then
  // saves the whole search.
  if (budget > 0 && !steps.empty()) {
    --budget;
    const std::optional<fault> f = play({});
    if (f && sameKind(*f, original))
      return {};
  }
  // With 8 steps the chunks are 4, 2 and 1. A single step gives a chunk of 0 and skips the loop,
  // as dropping it was already tried above.
  for (std::size_t chunk = steps.size() / 2; chunk >= 1 && budget > 0; chunk /= 2) {
    for (std::size_t at = 0; at < steps.size() && budget > 0;) {
      std::vector<step> fewer(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at));
      const std::size_t end = at + chunk < steps.size() ? at + chunk : steps.size();
      fewer.insert(fewer.end(), steps.begin() + static_cast<std::ptrdiff_t>(end), steps.end());
      --budget;
      const std::optional<fault> f = play(fewer);
      // After a successful cut `at` stays, because the following steps have moved into its place;
      // only a failed cut moves on.
      if (f && sameKind(*f, original))
        steps = std::move(fewer);
      else
        at += chunk;
    }
  }
  return steps;
}

std::string saveFailure(const check_options &o, const char *check, const std::string &lines) {
  if (o.saveFailures.empty())
    return std::string();
  // The name depends only on the check and the seed, so a later failure of the same check with the
  // same seed overwrites the file.
  const std::string file = o.saveFailures + "/" + check + "-seed" + std::to_string(o.seed) + ".session";
  std::ofstream out(file, std::ios::binary);
  out << "# A sequence that fails the check " << check << " of vorn-host check (seed " << o.seed
      << "), shortened.\n# Replay it: vorn-host run " << o.library << " " << file << "\n"
      << lines;
  return out ? file : std::string();
}

} // namespace check
} // namespace vorn_host
