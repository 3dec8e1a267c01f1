/*
 * Generates the steps a host plays against a component and converts them to readable text,
 * replayable session lines and length-prefixed records. A step_source draws from the learned
 * vocabulary: next() makes one step, and sequence() either fills a fresh run with such steps or
 * passes a kept sequence to mutate(). Draws advance one of two generator states, so adding,
 * removing or reordering a draw changes what a seed yields from there on. The vocabulary is held
 * by reference and must outlive the source.
 */
#include "check/random_steps.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "check/inputs.h"
#include "check/record_fields.h"
#include "message_types.h"
#include "session/session_format.h"

namespace vorn_host {
namespace check {

namespace {

// Drawn with an index below 4, so that bound must follow the size of this array. The megabyte
// answer is left out because next() gives it a probability of its own.
const answer_mode hostileModes[] = {answer_mode::null, answer_mode::empty, answer_mode::no_equals,
                                    answer_mode::other_property};
const answer_mode everyMode[] = {answer_mode::proper,    answer_mode::null,     answer_mode::empty,
                                 answer_mode::no_equals, answer_mode::megabyte, answer_mode::other_property};

// next() picks from these with an index below 3, and isNoticeType() searches the same array, so
// both agree on what a notice is.
const int noticeTypes[] = {vorn_msg_event1, vorn_msg_event6, vorn_msg_event7};

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// A text as a description shows it: quoted, a long one cut with its size.
std::string shortened(const std::string &s) {
  // A text of 100 bytes shows its first 40 followed by "...(100 bytes)"; one of 60 bytes or fewer
  // is shown whole.
  return quoted(s.size() > 60 ? s.substr(0, 40) + "...(" + std::to_string(s.size()) + " bytes)" : s);
}

} // namespace

// The words must read well both after "answers" in a description and at the end of the sentence
// sessionLines() writes into a comment.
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

bool isNoticeType(int type) {
  return std::find(std::begin(noticeTypes), std::end(noticeTypes), type) != std::end(noticeTypes);
}

std::string describe(const step &s) {
  std::string out;
  switch (s.what) {
  case step::kind::control:
    out = "control panel " + quoted(s.panel) + " id " + quoted(s.id) + " text " + shortened(s.text);
    break;
  case step::kind::request:
    out = "request " + (s.nullText ? std::string("null") : shortened(s.text));
    break;
  case step::kind::numbered:
    out = "numbered " + std::to_string(s.number);
    break;
  case step::kind::set:
    out = "set panel " + quoted(s.panel) + " id " + quoted(s.id) + " " + shortened(s.text);
    break;
  case step::kind::notice:
    out = "message type " + std::to_string(s.number);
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

// Steps that no session line can express become comments, so a replay passes over them. The
// closing "delete" line ends the session even when there are no steps.
std::string sessionLines(const std::vector<step> &steps) {
  std::string out;
  for (const step &s : steps) {
    if (s.answers != answer_mode::proper)
      out += sessionComment(std::string("the checker's host answered every command of the next step ") +
                            modeName(s.answers)) +
             "\n";
    session_step line;
    switch (s.what) {
    case step::kind::control:
      line.kind = step_kind::event;
      line.panel = s.panel;
      line.control = s.id;
      line.text = s.text;
      break;
    case step::kind::request:
      line.kind = s.nullText ? step_kind::raw : step_kind::request;
      line.number = 3; // raw 3: a request with a null text
      line.text = s.text;
      break;
    case step::kind::numbered:
      line.kind = step_kind::numbered;
      line.number = s.number;
      break;
    case step::kind::set: {
      // Only the first '=' separates name and value: "text=a=b" gives the name "text" and the
      // value "a=b". Without one, substr takes the whole text as the name and the value is empty.
      const std::size_t equals = s.text.find('=');
      line.kind = step_kind::set;
      line.panel = s.panel;
      line.control = s.id;
      line.name = s.text.substr(0, equals);
      line.text = equals == std::string::npos ? std::string() : s.text.substr(equals + 1);
      break;
    }
    case step::kind::notice:
      line.kind = step_kind::raw; // with 0: the checker's unreadable address means nothing elsewhere
      line.number = s.number;
      break;
    }
    std::string text, error;
    if (formatStep(line, "", text, error))
      out += text + "\n";
    else
      out += sessionComment("a step no session line gives (" + error + "): " + describe(s)) + "\n";
  }
  return out + "delete\n";
}

// Writes the number of steps, then four fields for each: a head of four numbers, the panel, the id
// and the text. The enums travel as their integer values, so writer and reader need the same
// enumerator order.
std::string serialize(const std::vector<step> &steps) {
  std::string out;
  putField(out, std::to_string(steps.size()));
  for (const step &s : steps) {
    putField(out, std::to_string(static_cast<int>(s.what)) + " " +
                      std::to_string(static_cast<int>(s.answers)) + " " + std::to_string(s.nullText ? 1 : 0) +
                      " " + std::to_string(s.number));
    putField(out, s.panel);
    putField(out, s.id);
    putField(out, s.text);
  }
  return out;
}

// Reads in the order serialize() writes and leaves `at` behind the last step, so several sequences
// can follow one another in a record. On false, `steps` may be partly filled and `at` may have
// moved.
bool deserialize(const std::string &text, std::size_t &at, std::vector<step> &steps) {
  std::string count;
  if (!takeField(text, at, count))
    return false;
  steps.assign(std::stoul(count), step());
  for (step &s : steps) {
    std::string head;
    if (!takeField(text, at, head) || !takeField(text, at, s.panel) || !takeField(text, at, s.id) ||
        !takeField(text, at, s.text))
      return false;
    int what = 0, answers = 0, nullText = 0;
    long long number = 0;
    if (std::sscanf(head.c_str(), "%d %d %d %lld", &what, &answers, &nullText, &number) != 4)
      return false;
    s.what = static_cast<step::kind>(what);
    s.answers = static_cast<answer_mode>(answers);
    s.nullText = nullText != 0;
    s.number = static_cast<int>(number);
  }
  return true;
}

// Uses no random draws, so the list depends on the vocabulary alone. With 2 controls and 3
// requests, each of the 6 modes gives 2 + 3 + 1 numbered + 3 notices = 9 steps, 54 in all.
std::vector<step> everyKindAndMode(const input_vocabulary &inputs) {
  std::vector<step> out;
  for (answer_mode m : everyMode) {
    for (const control_target &c : inputs.controls) {
      step s;
      s.what = step::kind::control;
      s.panel = c.panel;
      s.id = c.id;
      // Only the first event text of the control's kind is used, which requires that list not to
      // be empty.
      s.text = eventTextsFor(c.kind).front();
      s.answers = m;
      out.push_back(s);
    }
    for (const std::string &r : inputs.requests) {
      step s;
      s.what = step::kind::request;
      s.text = r;
      s.answers = m;
      out.push_back(s);
    }
    // The kind is not set because a new step is already a numbered one.
    step n;
    n.number = 5;
    n.answers = m;
    out.push_back(n);
    for (int type : noticeTypes) {
      step t;
      t.what = step::kind::notice;
      t.number = type;
      t.answers = m;
      out.push_back(t);
    }
  }
  return out;
}

// A zero state would stay zero through every xorshift step, so seed 0 is replaced by a constant.
// The notice state comes from mixSeed(), which never returns 0.
step_source::step_source(std::uint32_t seed, const input_vocabulary &inputs, step_mix mix)
    : state_(seed ? seed : 0x9e3779b9u), noticeState_(mixSeed(seed, 7, 0)), inputs_(inputs),
      soak_(mix == step_mix::soak) {}

// One xorshift step of `state`, then a number below `n` (0 for 0).
static std::uint32_t xorshiftBelow(std::uint32_t &state, std::uint32_t n) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return n ? state % n : 0;
}

std::uint32_t step_source::noticeBelow(std::uint32_t n) { return xorshiftBelow(noticeState_, n); }

std::uint32_t step_source::below(std::uint32_t n) { return xorshiftBelow(state_, n); }

// The list must not be empty: pickIndex(0) gives 0, which would index past its end. The index
// stays in lastPick_ until the next pick.
template <typename T> static const T &pick(step_source &s, const std::vector<T> &items) {
  return items[s.pickIndex(items.size())];
}

// The order of the draws is part of what a seed means. Several draws happen only when a list in
// the vocabulary is filled, so a changed vocabulary also shifts the steps that follow.
step step_source::next() {
  step s;
  if (soak_ && noticeBelow(32) == 0) {
    // The messages that carry no data the component may read: what it does on them is judged too.
    s.what = step::kind::notice;
    // In a soak about one step in 32 is a notice. It returns early and draws solely from the
    // notice state, which leaves the main state untouched.
    s.number = noticeTypes[noticeBelow(3)];
    s.answers = noticeBelow(4) == 0 ? hostileModes[noticeBelow(4)] : answer_mode::proper;
    return s;
  }
  if (!inputs_.sessionSteps.empty() && below(3) == 0) {
    // The author's own steps, in their order: the states they lead to are reached again and again.
    s = inputs_.sessionSteps[sessionAt_++ % inputs_.sessionSteps.size()];
  } else {
    // Values 0 to 4 give a control event, 5 a set about half the time, the rest up to 7 a request,
    // and 8 and 9 a numbered event. An empty list passes its share down: without controls, 0 to 7
    // are requests, and without requests too, everything is numbered.
    const std::uint32_t kind = below(10);
    if (kind < 5 && !inputs_.controls.empty()) {
      s.what = step::kind::control;
      const control_target &c = pick(*this, inputs_.controls);
      s.panel = c.panel;
      s.id = c.id;
      const std::vector<std::string> &texts = eventTextsFor(c.kind);
      // Of eight values, 0 to 2 build a "name=value" text unless the control is of a press kind,
      // and 3 sends a bare learned value. The others take a text of the control's kind, three
      // times in four from the first three, or just the first if there are fewer than three.
      const std::uint32_t t = below(8);
      if (t < 3 && !pressKind(c.kind))
        s.text = std::string(t == 0 ? "changed=" : t == 1 ? "value=" : "text=") + value();
      else if (t == 3 && !inputs_.values.empty())
        s.text = pick(*this, inputs_.values); // a command word it compares against, or a bare value
      else
        s.text = texts[below(4) != 0 ? below(texts.size() < 3 ? 1u : 3u)
                                     : below(static_cast<std::uint32_t>(texts.size()))];
      if (below(40) == 0)
        s.panel = "0"; // a panel it never showed
    } else if (kind == 5 && !inputs_.controls.empty() && below(2) == 0 &&
               !pick(*this, inputs_.controls).properties.empty()) {
      // What a user types into a control: one of the properties it has.
      s.what = step::kind::set;
      // The condition above has just picked this control and found that it has properties. It must
      // be fetched through lastPick_ before the next pick overwrites that index.
      const control_target &c = inputs_.controls[lastPick_];
      s.panel = c.panel;
      s.id = c.id;
      s.text = pick(*this, c.properties) + "=" + value();
    } else if (kind < 8 && !inputs_.requests.empty()) {
      s.what = step::kind::request;
      // Of sixteen values, 0 sends a null text, 1 to 5 a known name with a value, 6 to 11 a
      // learned request and the rest any request. The learned ones are taken from the front of the
      // list, so they must stand there and learnedRequests must not exceed its size.
      const std::uint32_t r = below(16);
      if (r == 0)
        s.nullText = true;
      else if (!inputs_.names.empty() && r < 6)
        s.text = pick(*this, inputs_.names) + "=" + value();
      else if (inputs_.learnedRequests != 0 && r < 12)
        s.text = inputs_.requests[below(static_cast<std::uint32_t>(inputs_.learnedRequests))];
      else
        s.text = pick(*this, inputs_.requests);
    } else {
      s.what = step::kind::numbered;
      // A quarter are from -1000 to 1000 and a quarter are constants, if there are any. The others
      // come from `numbers`, which is not tested and so must hold at least one entry.
      const std::uint32_t n = below(4);
      s.number = n == 0                                 ? static_cast<int>(below(2001)) - 1000
                 : n == 1 && !inputs_.constants.empty() ? pick(*this, inputs_.constants)
                                                        : pick(*this, inputs_.numbers);
    }
  }
  // Applies to the author's steps too, replacing the answer mode they came with. In sequences,
  // megabyte and each of the four hostile modes get one chance in ten and proper gets half. In a
  // soak, megabyte gets 1 in 200 and the hostile modes together 4 in 200.
  const std::uint32_t m = below(soak_ ? 200 : 10);
  if (m == 0)
    s.answers = answer_mode::megabyte;
  else if (m < 5)
    s.answers = hostileModes[below(4)];
  else
    s.answers = answer_mode::proper;
  return s;
}

std::string step_source::value() {
  // Small counts and indexes a quarter of the time: what a component most often compares a value
  // against (a list's length, a limit it holds) is near them.
  const std::uint32_t r = below(8);
  // Gives -2 to 10, which includes values just below zero and around small limits.
  if (r < 2)
    return std::to_string(static_cast<int>(below(13)) - 2);
  if (inputs_.values.empty() || r == 2)
    return std::to_string(static_cast<int>(below(2001)) - 1000);
  if (r == 3 && !inputs_.constants.empty()) // what its code tests for
    return std::to_string(pick(*this, inputs_.constants));
  const std::string &v = pick(*this, inputs_.values);
  // Soaks keep to short values: what the host's panel stores of them is the host's, not a leak.
  if (soak_ && v.size() > 256)
    return std::string(v, 0, 16);
  return v;
}

std::vector<step> step_source::sequence(std::size_t maxLength) {
  if (!inputs_.corpus.empty() && below(2) == 0)
    return mutate(pick(*this, inputs_.corpus), maxLength);
  // The length is 1 to maxLength; a maxLength of 0 still gives one step, since below(0) is 0.
  std::vector<step> out(1 + below(static_cast<std::uint32_t>(maxLength)));
  for (step &s : out)
    s = next();
  return out;
}

// Works on its own copy, so the kept sequence it started from does not change. The corpus must not
// be empty, because one of the five changes picks from it; sequence() checks that before calling.
std::vector<step> step_source::mutate(std::vector<step> base, std::size_t maxLength) {
  for (std::uint32_t changes = 1 + below(4); changes > 0; --changes) {
    // One more than the size, so that an insertion can also land at the end. The replacing and
    // dropping cases have to test for that position, as no step stands there.
    const std::uint32_t at = below(static_cast<std::uint32_t>(base.size() + 1));
    switch (below(5)) {
    case 0:
      if (at < base.size()) {
        base[at] = next();
        break;
      }
      [[fallthrough]]; // past the end: append
    case 1:
      base.push_back(next());
      break;
    case 2:
      base.insert(base.begin() + at, next());
      break;
    case 3:
      if (at < base.size() && base.size() > 1)
        base.erase(base.begin() + at);
      break;
    default: {
      // Another kept sequence's steps after these: states one reaches, continued by the other.
      const std::vector<step> &other = pick(*this, inputs_.corpus);
      base.insert(base.end(), other.begin(), other.end());
    }
    }
  }
  if (base.empty())
    base.push_back(next());
  // The oldest steps go first, which keeps what the changes appended. With maxLength 10 and 27
  // steps, the first 7 are dropped and 20 remain.
  if (base.size() > 2 * maxLength) // kept sequences may run longer than fresh ones, not without end
    base.erase(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(base.size() - 2 * maxLength));
  return base;
}

// Each input is multiplied by its own odd constant before they are combined, so neighbouring
// indexes give unrelated seeds and swapping salt and index matters. A result of 0 becomes 1, since
// a xorshift cannot leave 0.
std::uint32_t mixSeed(std::uint32_t seed, std::uint32_t salt, std::uint32_t index) {
  std::uint32_t h = seed * 0x9e3779b1u ^ salt * 0x85ebca6bu ^ index * 0xc2b2ae35u;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  return h ? h : 1u;
}

} // namespace check
} // namespace vorn_host
