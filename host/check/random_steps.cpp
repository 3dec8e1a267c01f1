#include "check/random_steps.h"

#include <climits>

namespace vorn_host {
namespace check {

namespace {

const char *const panels[] = {"1", "1", "1", "2", "0", ""};
const char *const controlIds[] = {"1", "2", "11", "21", "22", "ActionAll", "AckAll", "alm_1", "x", "-1"};
const char *const eventTexts[] = {"click",  "",          "value=7", "alarm=3", "alarm=ack",
                                  "alarm=", "a.b=c.d=e", "=",       ".",       "alarm=22"};
const char *const requests[] = {
    "",        "return=all", "return=myParam", "return",  "instance=i1", "myParam=abc",     "myParam",
    "_events", "_commands",  "unknown=1",      "a.b.c=d", "=",           "return=instance", "myParam.x=y"};
const int numbers[] = {0, 1, 5, -1, INT_MAX, INT_MIN};

const answer_mode hostileModes[] = {answer_mode::null, answer_mode::empty, answer_mode::no_equals,
                                    answer_mode::other_property};

std::string quoted(const std::string &s) { return "'" + s + "'"; }

} // namespace

const char *modeName(answer_mode m) {
  switch (m) {
  case answer_mode::proper:
    return "proper";
  case answer_mode::null:
    return "null";
  case answer_mode::empty:
    return "empty";
  case answer_mode::no_equals:
    return "without =";
  case answer_mode::megabyte:
    return "a megabyte long";
  case answer_mode::other_property:
    break;
  }
  return "for another property";
}

std::string describe(const step &s) {
  std::string out;
  switch (s.what) {
  case step::kind::control:
    out = "control panel " + quoted(s.panel) + " id " + quoted(s.id) + " text " + quoted(s.text);
    break;
  case step::kind::request:
    out = "request " + (s.nullText ? std::string("null") : quoted(s.text));
    break;
  case step::kind::numbered:
    out = "numbered " + std::to_string(s.number);
    break;
  }
  return out + " (answers " + modeName(s.answers) + ")";
}

std::string describe(const std::vector<step> &steps) {
  std::string out;
  for (std::size_t i = 0; i < steps.size(); ++i)
    out += (i ? "; " : "") + describe(steps[i]);
  return out.empty() ? "no steps" : out;
}

std::vector<step> everyKindAndMode() {
  std::vector<step> out;
  for (answer_mode m : {answer_mode::proper, answer_mode::null, answer_mode::empty, answer_mode::no_equals,
                        answer_mode::megabyte, answer_mode::other_property}) {
    for (const char *id : controlIds) {
      step s;
      s.what = step::kind::control;
      s.panel = "1";
      s.id = id;
      s.text = "alarm=ack";
      s.answers = m;
      out.push_back(s);
    }
    for (const char *r : requests) {
      step s;
      s.what = step::kind::request;
      s.text = r;
      s.answers = m;
      out.push_back(s);
    }
    step n;
    n.number = 5;
    n.answers = m;
    out.push_back(n);
  }
  return out;
}

step_source::step_source(std::uint32_t seed, bool hugeOften)
    : state_(seed ? seed : 0x9e3779b9u), hugeOften_(hugeOften) {}

std::uint32_t step_source::below(std::uint32_t n) {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return n ? state_ % n : 0;
}

template <typename T, std::size_t N> static const T &pick(step_source &s, const T (&items)[N]) {
  return items[s.below(static_cast<std::uint32_t>(N))];
}

step step_source::next() {
  step s;
  const std::uint32_t kind = below(10);
  if (kind < 5) {
    s.what = step::kind::control;
    s.panel = pick(*this, panels);
    s.id = pick(*this, controlIds);
    s.text = pick(*this, eventTexts);
  } else if (kind < 8) {
    s.what = step::kind::request;
    const std::uint32_t r = below(16);
    if (r == 0)
      s.nullText = true;
    else if (r == 1)
      s.text = "myParam=" + std::string(100 + below(200), 'p'); // longer than any inline text
    else
      s.text = pick(*this, requests);
  } else {
    s.what = step::kind::numbered;
    s.number = below(4) == 0 ? static_cast<int>(below(1000)) : pick(*this, numbers);
  }
  const std::uint32_t m = below(hugeOften_ ? 10 : 200);
  if (m == 0)
    s.answers = answer_mode::megabyte;
  else if (m < 5)
    s.answers = pick(*this, hostileModes);
  else
    s.answers = answer_mode::proper;
  return s;
}

std::vector<step> step_source::sequence(std::size_t maxLength) {
  std::vector<step> out(1 + below(static_cast<std::uint32_t>(maxLength)));
  for (step &s : out)
    s = next();
  return out;
}

std::uint32_t mixSeed(std::uint32_t seed, std::uint32_t salt, std::uint32_t index) {
  std::uint32_t h = seed * 0x9e3779b1u ^ salt * 0x85ebca6bu ^ index * 0xc2b2ae35u;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  return h ? h : 1u;
}

} // namespace check
} // namespace vorn_host
