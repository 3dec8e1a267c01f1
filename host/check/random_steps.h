// The steps of the randomised checks: what the host delivers, and how it answers the component's
// commands meanwhile. Targets and texts come from the inputs learned from the component; a seed gives
// the same steps on every platform.
#ifndef VORN_HOST_CHECK_RANDOM_STEPS_H
#define VORN_HOST_CHECK_RANDOM_STEPS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn_host {
namespace check {

struct input_vocabulary;

// How the host answers every command during a step.
enum class answer_mode { proper, null, empty, no_equals, megabyte, other_property };
const char *modeName(answer_mode m);

struct step {
  // set: a property of a control changed on the host's side, as a user typing into it would.
  // notice: a message of type 1, 6 or 7 (`number`), its value an address no code may read, since the
  // protocol says it is never read.
  enum class kind { control, request, numbered, set, notice };
  kind what = kind::numbered;
  std::string panel, id; // control event, set
  std::string text;      // control event text, request text, or the set's "NAME=VALUE"
  bool nullText = false; // a request with a null text
  int number = 0;        // numbered event; a notice's message type
  answer_mode answers = answer_mode::proper;
};

// "control panel '1' id 'add' text 'click' (answers null)", "request null (...)", "numbered 5 (...)",
// "set panel '1' id 'step' 'text=5' (...)", "message type 6 (...)".
std::string describe(const step &s);
// Whether a message type is one a notice step sends (1, 6 or 7).
bool isNoticeType(int type);
std::string describe(const std::vector<step> &steps);
// The steps as session lines (docs/sessions.md) that `vorn-host run` replays, each hostile answer
// mode noted in a comment before its step (the reference host answers properly).
std::string sessionLines(const std::vector<step> &steps);

// Steps in a record and back, for a sequence played in another process.
std::string serialize(const std::vector<step> &steps);
bool deserialize(const std::string &text, std::size_t &at, std::vector<step> &steps);

// Every learned control, request, a numbered event and each notice type with every answer mode, once.
std::vector<step> everyKindAndMode(const input_vocabulary &inputs);

// What a source's steps are for. sequences: short runs, megabyte answers as often as the other
// hostile modes. soak: thousands of steps, megabyte answers rarely, values kept short, and among the
// steps the notices (types 1, 6 and 7), so that what a component keeps on them shows as growth.
enum class step_mix { sequences, soak };

// A reproducible source of random steps (a 32-bit xorshift; no library distribution is involved).
class step_source {
public:
  step_source(std::uint32_t seed, const input_vocabulary &inputs, step_mix mix = step_mix::sequences);
  step next();
  // A sequence of 1 to `maxLength` steps: fresh, or (half the time when exploration kept some) one of
  // the kept sequences with steps changed, inserted or appended.
  std::vector<step> sequence(std::size_t maxLength);
  // `base` with one to four changes of its steps: replaced, inserted, appended, dropped or taken
  // from another kept sequence.
  std::vector<step> mutate(std::vector<step> base, std::size_t maxLength);
  std::uint32_t below(std::uint32_t n);
  // An index below `n`, remembered as the last one picked.
  std::size_t pickIndex(std::size_t n) { return lastPick_ = below(static_cast<std::uint32_t>(n)); }

private:
  // A value the component may compare against: a learned one most of the time.
  std::string value();
  // The notices' own generator: whether a step is a notice, its type and its answers. The other
  // steps are drawn as they would be without notices, so a seed reaches the states it reached before.
  std::uint32_t noticeBelow(std::uint32_t n);
  std::uint32_t state_;
  std::uint32_t noticeState_;
  const input_vocabulary &inputs_;
  bool soak_;
  std::size_t sessionAt_ = 0; // the next of the author's session steps
  std::size_t lastPick_ = 0;
};

// A seed for the `index`-th sequence of a check, from the run's seed.
std::uint32_t mixSeed(std::uint32_t seed, std::uint32_t salt, std::uint32_t index);

} // namespace check
} // namespace vorn_host

#endif
