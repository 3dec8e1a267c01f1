#include "check/explore.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "check/coverage.h"
#include "check/guarded_component.h"
#include "check/hostile_host.h"
#include "check/platform/heap_probe.h"
#include "check/platform/isolation.h"
#include "check/record_fields.h"
#include "panel/control_kinds.h"

#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif

namespace vorn_host {
namespace check {

namespace {

const std::size_t maxCorpus = 256;
const std::size_t exploreLength = 16; // steps of a fresh sequence, at most
const std::size_t maxKeptText = 4096;

const char playPrefix[] = "exploring: play ";

// Seconds a play may take before it counts as hung (0: no limit): far more than a play of a few
// steps needs, far less than the check's time, so that a hang ends exploring soon. POSIX: the
// exploring process is ended by SIGALRM, and found again up to that play.
unsigned playLimit(const check_options &o) {
  return o.timeout == 0 ? 0u : static_cast<unsigned>(std::max(5ul, o.timeout / 6));
}

void limitPlay(unsigned seconds) {
#ifndef _WIN32
  alarm(seconds);
#else
  (void)seconds;
#endif
}

// A word a component may take as a request's command: letters, digits, '_', '.', '-'.
bool commandLike(const std::string &t) {
  if (t.empty() || t.size() > 32)
    return false;
  for (unsigned char c : t)
    if (!(std::isalnum(c) || c == '_' || c == '.' || c == '-'))
      return false;
  return true;
}

class explorer {
public:
  explorer(const component_library &library, const check_options &o, input_vocabulary &inputs)
      : library_(library), o_(o), inputs_(inputs) {}

  // Plays `steps` on a fresh component, learning from everything it does. True when the play reached
  // new code, or showed a new control (or, uninstrumented, a new value).
  bool play(const std::vector<step> &steps) {
    ++plays_;
    const std::string where = playPrefix + std::to_string(plays_) + ", ";
    const std::size_t reachedBefore = coverage::reachedCount(), featuresBefore = coverage::featureCount();
    bool fresh = false;
    limitPlay(playLimit(o_));
    {
      hostile_host host;
      noteActivity(where + "creating the component");
      inputs_.sent = sentNumbers(steps);
      inputs_.told.clear();
      if (!host.create(library_, o_.path)) {
        limitPlay(0);
        return false;
      }
      host.keepReplies = true;
      fresh = learn(host) || fresh;
      fresh = learnCompared() || fresh;
      takeTold(toldAtCreation_, nullptr);
      for (std::size_t i = 0; i < steps.size(); ++i) {
        noteActivity(where + "step " + std::to_string(i + 1) + ": " + describe(steps[i]));
        host.play(steps[i]);
        if (steps[i].what == step::kind::request && host.lastReply)
          fresh = (learnFromReply(*host.lastReply, inputs_) && !coverage::instrumented()) || fresh;
        fresh = learn(host) || fresh;
      }
      learn(host, true); // what the panels hold after the play
      fresh = learnCompared() || fresh;
      takeTold(toldInSteps_, &steps);
      noteActivity(where + "deleting the component");
      host.destroy();
    }
    limitPlay(0);
    fresh = learnCompared() || fresh;
    return fresh || coverage::reachedCount() > reachedBefore || coverage::featureCount() > featuresBefore;
  }

  void keep(const std::vector<step> &steps) {
    if (inputs_.corpus.size() < maxCorpus && !steps.empty())
      inputs_.corpus.push_back(steps);
  }

  // The control probes: every control, in the state that showed it, given its kind's first texts and
  // a value; a control shown by a probe is probed in turn.
  void probeControls() {
    for (std::size_t c = 0; c < inputs_.controls.size() && !done(); ++c) {
      const control_target target = inputs_.controls[c];
      const std::vector<std::string> &texts = eventTextsFor(target.kind);
      std::vector<std::string> sent(texts.begin(), texts.begin() + 3);
      if (!pressKind(target.kind))
        sent.push_back("changed=1");
      for (const std::string &text : sent) {
        std::vector<step> steps = revealing(c);
        step s;
        s.what = step::kind::control;
        s.panel = target.panel;
        s.id = target.id;
        s.text = text;
        steps.push_back(s);
        tryKeep(steps);
        if (done())
          return;
      }
    }
  }

  void probeRequests() {
    for (std::size_t r = 0; r < inputs_.learnedRequests && r < inputs_.requests.size() && !done(); ++r) {
      step s;
      s.what = step::kind::request;
      s.text = inputs_.requests[r];
      tryKeep({s});
    }
    for (std::size_t n = 0; n < inputs_.numbers.size() && n < 24 && !done(); ++n) {
      step s;
      s.number = inputs_.numbers[n];
      tryKeep({s});
    }
    if (!inputs_.sessionSteps.empty() && !done())
      tryKeep(inputs_.sessionSteps);
  }

  // The value probes: every number the component told (compared against in its own code, replied,
  // showed), in every slot that takes one, so that a count, a limit or a constant it tests for is met
  // in the state other steps lead to: first alone and before and after the play that told it, then
  // before and after each short kept sequence. The numbers told during steps first, in the order
  // told, then those told at creation, then those learned before exploring. At most `o.explore`
  // plays of their own; each probe a short sequence.
  void probeValues() {
    const std::size_t until = plays_ + o_.explore;
    std::set<std::string> played;
    auto probe = [&](const std::vector<step> &first, const std::vector<step> &then) {
      std::vector<step> steps = first;
      steps.insert(steps.end(), then.begin(), then.end());
      if (plays_ < until && played.insert(serialize(steps)).second)
        tryKeep(steps);
    };
    for (int pass = 0; pass < 2; ++pass) {
      // Around every kept sequence, the constants its code tests for come first.
      const std::vector<const std::vector<int> *> lists =
          pass == 0 ? std::vector<const std::vector<int> *>{&toldInSteps_, &toldAtCreation_, &toldInitial_}
                    : std::vector<const std::vector<int> *>{&inputs_.constants, &toldInSteps_,
                                                            &toldAtCreation_, &toldInitial_};
      std::set<int> probed;
      auto next = [&](int &v) {
        for (const std::vector<int> *list : lists)
          for (int n : *list)
            if (probed.insert(n).second) {
              v = n;
              return true;
            }
        return false;
      };
      int v = 0;
      while (plays_ < until && !stopped_ && next(v)) {
        std::vector<std::vector<step>> around;
        if (pass == 0) {
          const auto by = toldBy_.find(v);
          if (by != toldBy_.end())
            around.push_back(by->second);
        } else {
          for (const std::vector<step> &k : inputs_.corpus)
            if (k.size() <= 3 && around.size() < 24)
              around.push_back(k);
        }
        for (const std::vector<step> &slot : valueSlots(v, pass == 0)) {
          if (pass == 0)
            probe(slot, {});
          for (const std::vector<step> &k : around) {
            probe(slot, k);
            probe(k, slot);
          }
        }
      }
    }
    extraPlays_ = o_.explore - (until - std::min(plays_, until));
  }

  // Fresh and grown sequences until the plays are spent.
  void grow() {
    step_source source(mixSeed(o_.seed, 7, 0), inputs_);
    while (!done())
      tryKeep(source.sequence(exploreLength));
  }

  bool done() const { return stopped_ || plays_ >= o_.explore + extraPlays_; }

  void stopBefore(std::size_t play, std::vector<step> *pending) {
    stopBefore_ = play;
    pending_ = pending;
  }

private:
  void tryKeep(std::vector<step> steps) {
    if (stopped_)
      return;
    for (step &s : steps)
      s.answers = answer_mode::proper; // learning: the checks answer in hostile ways
    for (step &s : steps)
      if (s.text.size() > maxKeptText) // a long text teaches what a short one does, and costs more
        s.text.resize(maxKeptText);
    if (stopBefore_ != 0 && plays_ + 1 == stopBefore_) {
      stopped_ = true;
      if (pending_)
        *pending_ = steps;
      return;
    }
    const std::size_t controlsBefore = inputs_.controls.size();
    if (play(steps))
      keep(steps);
    for (std::size_t c = controlsBefore; c < inputs_.controls.size(); ++c)
      reveal_.push_back(steps); // the controls this play showed, and how to reach them
  }

  std::vector<step> revealing(std::size_t control) const {
    return control < firstRevealed() || control - firstRevealed() >= reveal_.size()
               ? std::vector<step>()
               : reveal_[control - firstRevealed()];
  }
  std::size_t firstRevealed() const { return initialControls_; }

  bool learn(hostile_host &host, bool properties = false) {
    bool fresh = learnPanels(host.panels(), inputs_);
    const bool sent = learnFromTranscript(host.transcript(), inputs_);
    const bool values = (properties && learnFromProperties(host.panels(), inputs_)) || sent;
    host.verdict(std::string()); // learning: the checks judge the rules
    return fresh || (values && !coverage::instrumented());
  }

  // The operands of the component's comparisons since the last play: its numbers and neighbours,
  // its texts as values and, when they look like words, as requests.
  bool learnCompared() {
    bool fresh = false;
    for (long long n : coverage::takeNumbers())
      fresh = learnNumber(n, inputs_) || fresh;
    for (long long n : coverage::takeConstants())
      for (long long v : {n, n - 1, n + 1})
        if (v >= INT_MIN && v <= INT_MAX && inputs_.constants.size() < 256 &&
            std::find(inputs_.constants.begin(), inputs_.constants.end(), v) == inputs_.constants.end())
          inputs_.constants.push_back(static_cast<int>(v));
    for (const std::string &t : coverage::takeTexts()) {
      if (ofPath(t))
        continue;
      fresh = learnText(t, inputs_) || fresh;
      if (commandLike(t) && inputs_.names.size() < 200 &&
          std::find(inputs_.names.begin(), inputs_.names.end(), t) == inputs_.names.end())
        inputs_.names.push_back(t);
    }
    return fresh && !coverage::instrumented();
  }

  // The steps that put `v` where the component takes a number: a request whose hint takes any value,
  // a numbered event, a control one types into (after the steps that show it), set and changed.
  // With `guessed`, when no hint takes a value, the first request names learned (from its
  // comparisons, say) stand in.
  std::vector<std::vector<step>> valueSlots(int v, bool guessed) const {
    const std::string text = std::to_string(v);
    std::vector<std::vector<step>> out;
    const std::vector<std::string> &names = inputs_.slots;
    for (std::size_t i = 0; i < names.size() && i < 8; ++i)
      out.push_back({requestStep(names[i] + "=" + text)});
    for (std::size_t i = 0; guessed && names.empty() && i < inputs_.names.size() && i < 4; ++i)
      out.push_back({requestStep(inputs_.names[i] + "=" + text)});
    step numbered;
    numbered.number = v;
    out.push_back({numbered});
    for (std::size_t c = 0; c < inputs_.controls.size(); ++c) {
      const control_target &target = inputs_.controls[c];
      if (kindNamed(target.kind).use != control_use::type)
        continue;
      const std::vector<std::string> &p = target.properties;
      const std::string property =
          std::find(p.begin(), p.end(), "text") != p.end() || p.empty() ? std::string("text") : p.front();
      // As a user types: the host sets the text, then tells the component it changed.
      std::vector<step> steps = revealing(c);
      step s;
      s.what = step::kind::set;
      s.panel = target.panel;
      s.id = target.id;
      s.text = property + "=" + text;
      steps.push_back(s);
      s.what = step::kind::control;
      s.text = "changed=" + text;
      steps.push_back(s);
      out.push_back(steps);
    }
    return out;
  }

  static step requestStep(const std::string &text) {
    step s;
    s.what = step::kind::request;
    s.text = text;
    return s;
  }

  // The numbers told since the last call, each added to `list` once, with the steps that told it.
  void takeTold(std::vector<int> &list, const std::vector<step> *by) {
    for (int n : inputs_.told)
      if (std::find(list.begin(), list.end(), n) == list.end()) {
        list.push_back(n);
        if (by != nullptr && by->size() <= 3)
          toldBy_.emplace(n, *by);
      }
    inputs_.told.clear();
  }

  // The numbers a play sends: the component's comparisons of them, and its echoes, tell nothing new.
  static std::unordered_set<int> sentNumbers(const std::vector<step> &steps) {
    std::unordered_set<int> out;
    for (const step &s : steps) {
      if (s.what == step::kind::numbered) {
        out.insert(s.number);
        continue;
      }
      const std::size_t equals = s.text.find('=');
      const std::string value = equals == std::string::npos ? s.text : s.text.substr(equals + 1);
      char *end = nullptr;
      const long long n = std::strtoll(value.c_str(), &end, 10);
      if (end != value.c_str() && *end == '\0' && n >= INT_MIN && n <= INT_MAX)
        out.insert(static_cast<int>(n));
    }
    return out;
  }

  // A text of the path the component was given: the kit's work on it, not what it tests for.
  bool ofPath(const std::string &t) const {
    return !o_.path.empty() && (t.find(o_.path) != std::string::npos ||
                                (t.find('/') != std::string::npos && o_.path.find(t) != std::string::npos));
  }

public:
  void start() {
    initialControls_ = inputs_.controls.size();
    takeTold(toldInitial_, nullptr);
  }

private:
  const component_library &library_;
  const check_options &o_;
  input_vocabulary &inputs_;
  std::size_t plays_ = 0;
  std::size_t stopBefore_ = 0;
  bool stopped_ = false;
  std::vector<step> *pending_ = nullptr;
  std::size_t initialControls_ = 0;
  std::vector<std::vector<step>> reveal_; // for each control found by a play, that play's steps
  // The numbers told while playing steps, while being created, and learned before exploring.
  std::vector<int> toldInSteps_, toldAtCreation_, toldInitial_;
  std::map<int, std::vector<step>> toldBy_; // the short play that first told a number in its steps
  std::size_t extraPlays_ = 0;              // the value probes' plays
};

const input_vocabulary *shared = nullptr;

} // namespace

void explore(const component_library &library, const check_options &o, input_vocabulary &inputs,
             std::size_t stopBefore, std::vector<step> *pending) {
  coverage::watch(o.library);
  explorer e(library, o, inputs);
  e.start();
  e.stopBefore(stopBefore, pending);
  e.probeControls();
  e.probeRequests();
  e.probeControls(); // the controls the requests showed
  e.probeValues();
  e.grow();
  inputs.coverage = coverage::summarize(o.library);
}

std::string exploreJob(const check_options &o, const std::string &input) {
  component_library library;
  if (!library.open(o.library))
    throw std::runtime_error("the library does not load: " + library.error());
  watchLibrary(o.library);
  input_vocabulary inputs;
  std::string error;
  noteActivity("learning the inputs: creating the component");
  if (!learnInputs(library, o, inputs, error))
    throw std::runtime_error(error);
  std::vector<step> pending;
  explore(library, o, inputs, std::strtoul(input.c_str(), nullptr, 10), &pending);
  return inputs.serialize() + serialize(pending);
}

bool exploreApart(const check_options &o, input_vocabulary &inputs, std::string &error) {
  const unsigned long seconds = o.timeout != 0 ? o.timeout : 300;
  auto run = [&](std::size_t stopBefore, std::vector<step> &pending, apart_end &end) {
    end = runApart(o, {"explore", std::to_string(stopBefore)}, seconds,
                   true); // its output is the checks' to show
    std::size_t at = 0;
    return end.returned() && inputs.deserialize(end.output, at) && deserialize(end.output, at, pending);
  };
  std::vector<step> pending;
  apart_end end;
  if (run(0, pending, end))
    return true;
  std::string how = end.words;
#ifndef _WIN32
  if (end.ended == apart_end::how::signalled && end.code == SIGALRM && playLimit(o) != 0)
    how = "did not return from a play within " + std::to_string(playLimit(o)) + " s";
#endif
  const std::string activity = end.activity;
  if (activity.compare(0, sizeof playPrefix - 1, playPrefix) != 0) {
    error = "exploring, the process " + how + (activity.empty() ? "" : " while " + activity);
    return false;
  }
  // The play that ended it, found again: the checks play it first and report it with their rules.
  const std::size_t play = std::strtoul(activity.c_str() + sizeof playPrefix - 1, nullptr, 10);
  if (play == 0 || !run(play, pending, end) || pending.empty()) {
    error = "exploring, the process " + how + " while " + activity + ", and not again up to it";
    return false;
  }
  inputs.corpus.insert(inputs.corpus.begin(), pending);
  inputs.firstEndedExploring = true;
  inputs.notes += (inputs.notes.empty() ? "" : "; ") + std::string("exploring, the process ") + how +
                  " at play " + std::to_string(play) + " (" + activity.substr(activity.find(", ") + 2) +
                  "): its sequence is played first";
  return true;
}

void shareInputs(const input_vocabulary &inputs) {
  static std::unique_ptr<input_vocabulary> kept;
  kept.reset(new input_vocabulary(inputs));
  shared = kept.get();
}

const input_vocabulary *sharedInputs() { return shared; }

} // namespace check
} // namespace vorn_host
