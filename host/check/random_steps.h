// The steps of the randomised checks: what the host delivers, and how it answers the component's
// commands meanwhile. A seed gives the same steps on every platform.
#ifndef VORN_HOST_CHECK_RANDOM_STEPS_H
#define VORN_HOST_CHECK_RANDOM_STEPS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn_host {
namespace check {

// How the host answers every command during a step.
enum class answer_mode { proper, null, empty, no_equals, megabyte, other_property };
const char *modeName(answer_mode m);

struct step {
  enum class kind { control, request, numbered };
  kind what = kind::numbered;
  std::string panel, id; // control event
  std::string text;      // control event text, or request text
  bool nullText = false; // a request with a null text
  int number = 0;        // numbered event
  answer_mode answers = answer_mode::proper;
};

// "control 1 2 'click' (answers null)", "request null (answers megabyte)", "numbered 5 (...)".
std::string describe(const step &s);
std::string describe(const std::vector<step> &steps);

// Every kind of step with every answer mode, once: what a warm-up goes through.
std::vector<step> everyKindAndMode();

// A reproducible source of random steps (a 32-bit xorshift; no library distribution is involved).
class step_source {
public:
  // `hugeOften`: megabyte answers as often as the other hostile modes, else rarely (soaks).
  explicit step_source(std::uint32_t seed, bool hugeOften = true);
  step next();
  std::vector<step> sequence(std::size_t maxLength);
  std::uint32_t below(std::uint32_t n);

private:
  std::uint32_t state_;
  bool hugeOften_;
};

// A seed for the `index`-th sequence of a check, from the run's seed.
std::uint32_t mixSeed(std::uint32_t seed, std::uint32_t salt, std::uint32_t index);

} // namespace check
} // namespace vorn_host

#endif
