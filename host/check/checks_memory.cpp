// What stays behind: after many lives, after many loads, and over a long run of events.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>

#include "check/checks.h"
#include "check/guarded_component.h"
#include "check/hostile_host.h"
#include "check/platform/heap_probe.h"
#include "check/platform/isolation.h"
#include "check/sequence_play.h"
#include "check/soak_replay.h"

namespace vorn_host {
namespace check {

namespace {

// The C library's loader keeps a little bookkeeping from each of the first few loads (about 200
// bytes each for the first five on glibc 2.36) and then reuses it: measured after these.
const int loaderWarmUp = 8;

const char *const leakRule = "a component leaves nothing behind: every block it allocates is freed";

std::string growth(const heap_figures &before, const heap_figures &after) {
  return "heap " + describe(before) + " before, " + describe(after) + " after";
}

// glibc's per-thread cache keeps a few freed chunks of each size, which mallinfo2 counts as in use:
// as a component's use varies the sizes freed, the bytes in malloc rise by up to about a kilobyte
// and then stay. The operator new figures are exact.
const std::size_t cachedSystemBytes = 4096;

// Nothing left behind: the same live blocks and bytes, and the bytes in malloc (which also see blocks
// the probe does not, such as the memalign family's) within what its cache keeps.
bool same(const heap_figures &a, const heap_figures &b) {
  return a.blocks == b.blocks && a.bytes == b.bytes && b.system <= a.system + cachedSystemBytes;
}

// The heap's change from one moment to another, which may be negative.
struct heap_change {
  long long blocks = 0, bytes = 0, system = 0;
  heap_change() = default;
  heap_change(const heap_figures &from, const heap_figures &to)
      : blocks(difference(from.blocks, to.blocks)), bytes(difference(from.bytes, to.bytes)),
        system(difference(from.system, to.system)) {}
  heap_change &operator+=(const heap_change &c) {
    blocks += c.blocks;
    bytes += c.bytes;
    system += c.system;
    return *this;
  }
  static long long difference(std::size_t from, std::size_t to) {
    return static_cast<long long>(to) - static_cast<long long>(from);
  }
};

// Heap samples taken over the soak's default length, at most.
const unsigned long soakSamples = 256;

struct low_water {
  heap_figures low;
  bool seen = false;
  void take(const heap_figures &f) {
    low.blocks = seen ? std::min(low.blocks, f.blocks) : f.blocks;
    low.bytes = seen ? std::min(low.bytes, f.bytes) : f.bytes;
    low.system = seen ? std::min(low.system, f.system) : f.system;
    seen = true;
  }
};

// Plays `s`, then asks the host which rule, if any, the component broke meanwhile.
std::optional<check_result> playJudged(hostile_host &host, const step &s, const std::string &when) {
  noteActivity(when + ": " + describe(s));
  host.play(s);
  return host.verdict(when + ": " + describe(s));
}

std::optional<check_result> warmUp(hostile_host &host, const input_vocabulary &inputs) {
  // The sequence that ended exploration's process, on the fresh component as exploration played it.
  if (inputs.firstEndedExploring && !inputs.corpus.empty())
    for (const step &s : inputs.corpus.front())
      if (std::optional<check_result> f = playJudged(host, s, "warming up with what ended exploring"))
        return f;
  for (const step &s : everyKindAndMode(inputs))
    if (std::optional<check_result> f = playJudged(host, s, "warming up"))
      return f;
  return std::nullopt;
}

// The component's own blocks and bytes (what it allocated, not what the host keeps for it).
heap_figures own(const heap_figures &f) {
  heap_figures o;
  o.blocks = f.componentBlocks;
  o.bytes = f.componentBytes;
  return o;
}

// The shortest run of `steps` that still breaks a rule on a fresh component, as a session; empty when
// the run alone does not.
std::string replayableBreach(const component_library &library, const std::string &path,
                             const std::vector<step> &steps, const check_result &failure) {
  auto play = [&](const std::vector<step> &s) -> std::optional<fault> {
    hostile_host host;
    if (!host.create(library, path))
      return std::nullopt;
    std::optional<fault> found;
    for (const step &each : s) {
      host.play(each);
      if (!host.breaches().empty() && ruleText(host.breaches().front().rule) == failure.rule)
        found = fault{host.breaches().front().rule, false, host.breaches().front().text};
      host.verdict(std::string());
      if (found)
        break;
    }
    return found;
  };
  const std::optional<fault> first = play(steps);
  if (!first)
    return std::string();
  return sessionLines(shrink(steps, *first, play, 200));
}

std::string perLife(const heap_figures &before, const heap_figures &after, unsigned long lives) {
  const heap_change c(before, after);
  char text[128];
  std::snprintf(text, sizeof text, "%.2f blocks, %.1f bytes per life",
                lives ? double(c.blocks) / double(lives) : 0.0,
                lives ? double(c.bytes) / double(lives) : 0.0);
  return text;
}

// The functions in the component that allocated the blocks still live since `stamp`, most first.
std::string allocationSites(const std::string &library, std::uint64_t stamp) {
  std::vector<allocation_site> sites = liveSince(stamp);
  std::sort(sites.begin(), sites.end(),
            [](const allocation_site &a, const allocation_site &b) { return a.blocks > b.blocks; });
  std::string out;
  int shown = 0;
  for (const allocation_site &site : sites) {
    const std::string where = whereAllocated(site, library);
    if (where.empty())
      continue;
    out += (out.empty() ? "" : "; ") + std::to_string(site.blocks) + " blocks, " +
           std::to_string(site.bytes) + " bytes allocated in " + where;
    if (++shown == 3)
      break;
  }
  return out.empty() ? out : "still live, by where they were allocated: " + out;
}

} // namespace

// A failing result with what the check exercised.
check_result exercisedIn(check_result r, const std::string &exercised) {
  r.exercised = exercised;
  return r;
}

// Lives given every input: enough for a block lost once per life to show in the exact figures, few
// enough that inputs answered a megabyte long stay quick. The other lives are created and deleted only.
const unsigned long livesWithInputs = 16;

check_result checkLifecycles(const check_options &o) {
  // Lives given every learned input with every answer mode, the same in each, so that a block lost on
  // any input (a rejected one too) is lost once per life; then --cycles lives only created and deleted.
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  const component_library &library = subj.library;
  const std::vector<step> steps = everyKindAndMode(subj.inputs);
  std::optional<check_result> broken;
  unsigned long lived = 0, livedGiven = 0; // what was done, for the report: a failure stops early
  auto life = [&](bool given) {
    hostile_host host;
    const std::string name = "life " + std::to_string(++lived);
    livedGiven += given ? 1 : 0;
    noteActivity(name + ": creating the component");
    if (!host.create(library, o.path))
      return false;
    broken = host.verdict(name + ", the creation");
    for (std::size_t i = 0; given && i < steps.size() && !broken; ++i)
      broken = playJudged(host, steps[i], name);
    noteActivity(name + ": deleting the component");
    host.destroy();
    if (!broken)
      broken = host.verdict(name + ", the deletion");
    return true;
  };
  const unsigned long given = std::min(o.cycles, livesWithInputs);
  auto exercised = [&] {
    return counted(lived, "life", "lives") + ", " + std::to_string(livedGiven) + " of them given " +
           counted(steps.size(), "step", "steps");
  };
  for (int i = 0; i < 2; ++i) {
    if (!life(true))
      return check_result::fail("creation returned null", "the export creates and returns a component");
    if (broken)
      return exercisedIn(*broken, exercised());
  }
  life(false);
  const heap_figures before = heapNow();
  for (unsigned long i = 0; i < o.cycles && !broken; ++i)
    life(i < given);
  const heap_figures after = heapNow();
  if (broken)
    return exercisedIn(*broken, exercised());
  const std::string detail = "the component's own blocks: " + growth(own(before), own(after)) +
                             "; the whole heap: " + growth(before, after);
  if (same(own(before), own(after)))
    return check_result::pass(exercised(), detail);
  // Where the blocks come from: the same lives again, each allocation's return addresses recorded.
  // Only now, since recording them took almost half of these lives' time.
  const std::string done = exercised();
  const std::uint64_t stamp = allocationStamp();
  recordSites(true);
  for (unsigned long i = 0; i < o.cycles && !broken; ++i)
    life(i < given);
  recordSites(false);
  const std::string sites = broken ? std::string() : allocationSites(o.library, stamp);
  return exercisedIn(check_result::fail("creating, using and deleting components left blocks behind, "
                                        "their own: " +
                                            perLife(own(before), own(after), o.cycles),
                                        leakRule, detail + (sites.empty() ? "" : "; " + sites)),
                     done);
}

check_result checkReloads(const check_options &o) {
  // Each load also lives two components' lives, so that what the library allocates on first use (a
  // table behind a first-use guard, a text made on the first event) is there to be freed at
  // unloading. What one life leaves behind, the second life measures, and twice that is taken off the
  // load's growth: leaks of a life or of an event are lifecycles' and soak's to report.
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  subj.library.close(); // each load below is a load of its own
  std::vector<step> steps;
  for (const step &s : everyKindAndMode(subj.inputs))
    if (s.answers == answer_mode::proper)
      steps.push_back(s);
  heap_change lives; // what the second lives of the measured loads left behind
  unsigned long loadNumber = 0;
  std::optional<check_result> broken;
  auto reload = [&](std::string &error, bool measured) {
    const std::string load = "load " + std::to_string(++loadNumber);
    noteActivity(load + ": opening the library");
    component_library library;
    if (!library.open(o.library)) {
      error = library.error();
      return false;
    }
    watchLibrary(o.library);
    auto life = [&] {
      hostile_host host;
      if (host.create(library, o.path)) {
        for (const step &s : steps)
          if (!broken)
            broken = playJudged(host, s, load);
        noteActivity(load + ": deleting the component");
        host.destroy();
        if (!broken)
          broken = host.verdict(load + ", the deletion");
      }
    };
    life();
    const heap_figures first = heapNow();
    life();
    if (measured)
      lives += heap_change(first, heapNow());
    return true;
  };
  // With components living in each load, the C library's caches settle later: the first half of
  // the loads go unmeasured, and a leak of every load shows in the second.
  std::string error;
  for (int i = 0; i < loaderWarmUp; ++i)
    if (!reload(error, false))
      return check_result::fail("the library does not load: " + error,
                                "a component library loads and has the export load_vorn_client_script");
  const unsigned long unmeasured = o.reloads / 2;
  for (unsigned long i = 0; i < unmeasured && !broken; ++i)
    reload(error, false);
  const heap_figures before = heapNow();
  for (unsigned long i = unmeasured; i < o.reloads && !broken; ++i)
    reload(error, true);
  const heap_figures after = heapNow();
  const std::string exercised = std::to_string(o.reloads + loaderWarmUp) + " loads, " +
                                std::to_string(2 * (o.reloads + loaderWarmUp)) + " lives";
  if (broken)
    return exercisedIn(*broken, exercised);
  heap_change left(before, after);
  std::string detail = std::to_string(o.reloads) + " loads and unloads, each with two components given " +
                       std::to_string(steps.size()) + " events; over the last " +
                       std::to_string(o.reloads - unmeasured) + ": " + growth(before, after);
  // The bytes in malloc of a life's leak cannot be told from the cache's (see above): when the lives
  // leak, only the exact figures are judged, with what the lives left taken off.
  const bool livesLeak = lives.blocks != 0 || lives.bytes != 0;
  if (livesLeak) {
    detail +=
        "; not counted here: what the components' lives left (" + std::to_string(lives.blocks) + " blocks, " +
        std::to_string(lives.bytes) +
        " bytes over the second lives, so twice that for both), a leak of a life that lifecycles judges";
    left.blocks -= 2 * lives.blocks;
    left.bytes -= 2 * lives.bytes;
  }
  if (left.blocks != 0 || left.bytes != 0 ||
      (!livesLeak && left.system > static_cast<long long>(cachedSystemBytes))) {
    check_result r =
        check_result::fail("loading and unloading the library left blocks behind",
                           "a library frees at unloading whatever it allocated when loaded or used", detail);
    r.exercised = exercised;
    if (const char *limitation = platformLimitation("reloads")) {
      r.result = outcome::known;
      r.reason = std::string("a limitation of this platform: ") + limitation + "; " + r.reason;
      r.rule.clear();
    }
    return r;
  }
  return check_result::pass(exercised, "nothing left by the loads themselves; " + detail);
}

namespace {

// Windows of the soak: the lowest of the component's own figures in each. State held only for a
// moment drops out of a minimum. A leak grows every window's low; bounded state (a cache, the last N
// lines) grows until its bound and then stays: a plateau, not a leak.
const int soakWindows = 8;
// A plateau must show within this many windows more than the default; growth through all of the
// last ones then is a leak.
const int extraWindows = 8, grownWindows = 3;

} // namespace

check_result checkSoak(const check_options &o) {
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  const component_library &library = subj.library;
  hostile_host host;
  if (!host.create(library, o.path))
    return check_result::fail("creation returned null", "the export creates and returns a component");
  if (std::optional<check_result> f = host.verdict("the creation"))
    return *f;
  if (std::optional<check_result> f = warmUp(host, subj.inputs))
    return *f;
  recordSites(true);
  recordSites(false);
  host.counts = exercise();
  host.counts.lives = 1;
  const heap_figures before = heapNow();
  const std::uint32_t soakSeed = mixSeed(o.seed, 4, 0);
  soak_steps replay; // to make the steps again after the measures
  replay.seed = soakSeed;
  replay.start = subj.inputs;
  step_source source(soakSeed, subj.inputs, step_mix::soak);
  const unsigned long window = std::max(1ul, o.events / soakWindows);
  const unsigned long stride = std::max(1ul, window / (soakSamples / soakWindows));
  std::vector<heap_figures> lows; // of each window played whole
  low_water current;
  const char *const kindNames[] = {"control event", "request", "numbered event", "property set",
                                   "message of type 1, 6 or 7"}; // by step::kind
  const int kinds = static_cast<int>(sizeof kindNames / sizeof kindNames[0]);
  heap_change perKind[kinds]; // what each kind of step left, summed
  std::size_t ofKind[kinds] = {};
  std::uint64_t lastWindows = 0;
  std::deque<step> played; // the last steps, for a replay of a broken rule
  auto growing = [&] {     // each of the last windows grew from the one before
    if (lows.size() < static_cast<std::size_t>(grownWindows) + 2)
      return false;
    for (std::size_t w = lows.size() - grownWindows; w < lows.size(); ++w)
      if (!ownGrowth(lows[w - 1], lows[w]))
        return false;
    return true;
  };
  unsigned long done = 0;
  for (;;) {
    if (done % window == 0 && done >= o.events &&
        (!growing() || lows.size() >= static_cast<std::size_t>(soakWindows + extraWindows)))
      break;
    ++done;
    const step s = source.next();
    played.push_back(s);
    if (played.size() > 64)
      played.pop_front();
    // What each kind of step leaves, measured on a sample of the steps (a measure costs a heap walk
    // on some platforms).
    const bool sampled = done % 8 == 0;
    const heap_figures stepStart = sampled ? own(heapNow()) : heap_figures();
    if (std::optional<check_result> f = playJudged(host, s, "soak step " + std::to_string(done))) {
      const std::vector<step> recent(played.begin(), played.end());
      f->session = replayableBreach(library, o.path, recent, *f);
      f->detail =
          "seed " + std::to_string(o.seed) +
          (f->session.empty() ? "; the last 64 steps alone on a fresh component do not break it" : "");
      return exercisedIn(*f, host.counts.describe(subj.inputs));
    }
    if (sampled) {
      const int kind = static_cast<int>(s.what);
      const heap_change change(stepStart, own(heapNow()));
      perKind[kind] += change;
      ++ofKind[kind];
      if (change.blocks > 0 || change.bytes > 0)
        replay.grew(done); // a step after which the component held more: a first guess at the leak
    }
    if (learnPanels(host.panels(), subj.inputs)) { // a panel shown later: its controls join the targets
      noteActivity("soak step " + std::to_string(done) + ": learned a panel shown");
      replay.learned.emplace_back(done, subj.inputs);
    }
    if (done % stride == 0 || done % window == 0)
      current.take(own(heapNow()));
    if (done % window == 0) {
      lows.push_back(current.low);
      current = low_water();
      if (lows.size() == static_cast<std::size_t>(soakWindows - grownWindows - 1)) {
        recordSites(true); // where the last windows' blocks come from
        lastWindows = allocationStamp();
      }
    }
  }
  recordSites(false);
  const heap_figures after = heapNow();
  const std::string sites = allocationSites(o.library, lastWindows);
  host.destroy();
  if (std::optional<check_result> f = host.verdict("the deletion after the soak"))
    return exercisedIn(*f, host.counts.describe(subj.inputs));
  const std::string exercised = host.counts.describe(subj.inputs);

  std::string lowsText;
  for (const heap_figures &w : lows)
    lowsText += (lowsText.empty() ? "" : ", ") + std::to_string(w.blocks) + "/" + std::to_string(w.bytes);
  std::string detail = std::to_string(done) + " events, seed " + std::to_string(o.seed) +
                       "; the component's own blocks: " + growth(own(before), own(after)) +
                       "; lowest blocks/bytes of each window of " + std::to_string(window) +
                       " events: " + lowsText + "; the whole heap: " + growth(before, after);
  if (!growing())
    return check_result::pass(exercised, detail);

  // The rate, per kind of step.
  std::string rates;
  for (int k = 0; k < kinds; ++k) {
    if (ofKind[k] == 0)
      continue;
    char text[160];
    std::snprintf(text, sizeof text, "%s%.3f blocks, %.1f bytes per %s", rates.empty() ? "" : "; ",
                  double(perKind[k].blocks) / double(ofKind[k]), double(perKind[k].bytes) / double(ofKind[k]),
                  kindNames[k]);
    rates += text;
  }
  check_result r = check_result::fail("the component's own blocks kept growing over the soak, window after "
                                      "window: " +
                                          rates,
                                      leakRule, detail);
  if (!sites.empty())
    r.detail += "; " + sites;
  // The steps that reach the leak: a run of the soak's steps that leaks when repeated, shrunk.
  // Finding them takes at most a quarter of the check's time, and 30 s.
  const unsigned long shrinkSeconds = o.timeout != 0 && o.timeout / 4 < 30 ? o.timeout / 4 : 30;
  const auto shrinkUntil = std::chrono::steady_clock::now() + std::chrono::seconds(shrinkSeconds);
  const leaking_run run = findLeakingRun(library, o.path, replay.make(done), replay.grown(), shrinkUntil);
  if (run.found) {
    r.detail +=
        "; shortest run that leaks when repeated 32 times after " +
        counted(run.prefix.size(), "step", "steps") + " of the soak" +
        (run.prefix.empty() || run.prefix.size() > 8 ? std::string() : " (" + describe(run.prefix) + ")") +
        " (its own blocks: " + growth(own(run.before), own(run.after)) + "): " + describe(run.repeated);
    r.session = leakSession(run);
    const std::string saved = saveFailure(o, "soak", r.session);
    if (!saved.empty())
      r.detail += "; saved as " + saved;
  } else {
    r.detail += "; no run of its steps was found that leaks when repeated";
  }
  r.exercised = exercised;
  return r;
}

} // namespace check
} // namespace vorn_host
