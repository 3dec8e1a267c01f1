// What stays behind: after many lives, after many loads, and over a long run of events.
#include <algorithm>
#include <cstdio>

#include "check/checks.h"
#include "check/guarded_component.h"
#include "check/hostile_host.h"
#include "check/platform/heap_probe.h"
#include "check/platform/isolation.h"
#include "check/sequence_play.h"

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

// A leak grows the heap with the number of events; what a component legitimately keeps (texts it
// stores, a buffer at its largest size) is bounded and reached early. The soak therefore takes the
// lowest figures of its second quarter and of its last quarter: state held only for a moment drops
// out of a minimum, and growth from one minimum to the other beyond this allowance is a leak.
const std::size_t allowedBlocks = 4, allowedBytes = 4096, allowedSystemBytes = 64 * 1024;
// Heap samples taken over the soak, at most.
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

bool flat(const heap_figures &middle, const heap_figures &end) {
  return end.blocks <= middle.blocks + allowedBlocks && end.bytes <= middle.bytes + allowedBytes &&
         end.system <= middle.system + allowedSystemBytes;
}

void settle(hostile_host &host) {
  host.clearTranscript();
  host.ledger().clearBreaches();
}

void warmUp(hostile_host &host, const input_vocabulary &inputs) {
  for (const step &s : everyKindAndMode(inputs)) {
    noteActivity("warming up: " + describe(s));
    host.play(s);
    settle(host);
  }
}

// Whether repeating `steps` on one component makes the heap grow: the state after each repetition is
// the same, so any growth is a leak. One pass before the measure settles what the steps allocate on
// first use (a warm-up with every kind of step made each try of the shrinking cost seconds on Windows).
bool leaksOnRepeat(const component_library &library, const std::string &path, const std::vector<step> &steps,
                   heap_figures *before = nullptr, heap_figures *after = nullptr) {
  hostile_host host;
  component_handle component = createGuarded(library, &host, path.c_str());
  if (component == nullptr)
    return false;
  host.attach(std::move(component));
  for (const step &s : steps) {
    noteActivity("repeating a step: " + describe(s));
    host.play(s);
    settle(host);
  }
  const heap_figures start = heapNow();
  for (int round = 0; round < 32; ++round)
    for (const step &s : steps) {
      noteActivity("repeating a step: " + describe(s));
      host.play(s);
      settle(host);
    }
  const heap_figures end = heapNow();
  host.destroy();
  if (before)
    *before = start;
  if (after)
    *after = end;
  return end.blocks > start.blocks || end.bytes > start.bytes;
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

check_result checkLifecycles(const check_options &o) {
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  const component_library &library = subj.library;
  auto life = [&] {
    hostile_host host;
    component_handle component = createGuarded(library, &host, o.path.c_str());
    if (component == nullptr)
      return false;
    host.attach(std::move(component));
    host.destroy();
    return true;
  };
  for (int i = 0; i < 2; ++i)
    if (!life())
      return check_result::fail("creation returned null", "the export creates and returns a component");
  recordSites(true);
  life();
  const heap_figures before = heapNow();
  const std::uint64_t stamp = allocationStamp();
  for (unsigned long i = 0; i < o.cycles; ++i)
    life();
  recordSites(false);
  const heap_figures after = heapNow();
  const std::string exercised = std::to_string(o.cycles + 3) + " lives";
  std::string detail = growth(before, after);
  if (!same(before, after)) {
    const std::string sites = allocationSites(o.library, stamp);
    check_result r = check_result::fail("creating and deleting components left blocks behind: " +
                                            perLife(before, after, o.cycles),
                                        leakRule, detail + (sites.empty() ? "" : "; " + sites));
    r.exercised = exercised;
    return r;
  }
  return check_result::pass(exercised, detail);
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
      if (component_handle component = createGuarded(library, &host, o.path.c_str())) {
        host.attach(std::move(component));
        for (const step &s : steps) {
          noteActivity(load + ": " + describe(s));
          host.play(s);
        }
        noteActivity(load + ": deleting the component");
        host.destroy();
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
  for (unsigned long i = 0; i < unmeasured; ++i)
    reload(error, false);
  const heap_figures before = heapNow();
  for (unsigned long i = unmeasured; i < o.reloads; ++i)
    reload(error, true);
  const heap_figures after = heapNow();
  heap_change left(before, after);
  std::string detail = std::to_string(o.reloads) + " loads and unloads, each with two components given " +
                       std::to_string(steps.size()) + " events; over the last " +
                       std::to_string(o.reloads - unmeasured) + ": " + growth(before, after);
  // The bytes in malloc of a life's leak cannot be told from the cache's (see above): when the lives
  // leak, only the exact figures are judged.
  const bool livesLeak = lives.blocks != 0 || lives.bytes != 0;
  if (livesLeak) {
    detail += "; of it the components' lives left " + std::to_string(lives.blocks) + " blocks, " +
              std::to_string(lives.bytes) + " bytes twice";
    left.blocks -= 2 * lives.blocks;
    left.bytes -= 2 * lives.bytes;
  }
  const std::string exercised = std::to_string(o.reloads + loaderWarmUp) + " loads, " +
                                std::to_string(2 * (o.reloads + loaderWarmUp)) + " lives";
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
  return check_result::pass(exercised, detail);
}

check_result checkSoak(const check_options &o) {
  subject subj;
  check_result failure;
  if (!prepare(o, subj, failure))
    return failure;
  const component_library &library = subj.library;
  hostile_host host;
  component_handle component = createGuarded(library, &host, o.path.c_str());
  if (component == nullptr)
    return check_result::fail("creation returned null", "the export creates and returns a component");
  host.attach(std::move(component));
  warmUp(host, subj.inputs);
  recordSites(true);
  recordSites(false);
  host.counts = exercise();
  host.counts.lives = 1;
  const heap_figures before = heapNow();
  const std::size_t outstandingBefore = host.ledger().outstanding();
  const std::uint32_t soakSeed = mixSeed(o.seed, 4, 0);
  step_source source(soakSeed, subj.inputs, false);
  const unsigned long stride = std::max(1ul, o.events / soakSamples);
  low_water middle, last; // the second quarter's lowest figures, and the last quarter's
  heap_change perKind[3]; // what each kind of step left, summed
  std::size_t ofKind[3] = {};
  std::uint64_t lastQuarter = 0;
  for (unsigned long done = 1; done <= o.events; ++done) {
    const step s = source.next();
    noteActivity("soak step " + std::to_string(done) + ": " + describe(s));
    // What each kind of step leaves, measured on a sample of the steps (a measure costs a heap walk
    // on some platforms).
    const bool sampled = done % 8 == 0;
    const heap_figures stepStart = sampled ? heapNow() : heap_figures();
    host.play(s);
    settle(host);
    if (sampled) {
      const int kind = static_cast<int>(s.what);
      perKind[kind] += heap_change(stepStart, heapNow());
      ++ofKind[kind];
    }
    if (learnPanels(host.panels(), subj.inputs)) // a panel shown later: its controls join the targets
      noteActivity("soak step " + std::to_string(done) + ": learned a panel shown");
    if (done == o.events - o.events / 4) {
      recordSites(true); // where the last quarter's blocks come from
      lastQuarter = allocationStamp();
    }
    if (done % stride != 0 && done != o.events)
      continue;
    if (done > o.events / 4 && done <= o.events / 2)
      middle.take(heapNow());
    else if (done > o.events - o.events / 4)
      last.take(heapNow());
  }
  recordSites(false);
  if (!middle.seen) // too few events for quarters
    middle.take(before);
  if (!last.seen)
    last.take(before);
  const heap_figures after = heapNow();
  const std::size_t outstandingAfter = host.ledger().outstanding();
  const std::string sites = allocationSites(o.library, lastQuarter);
  host.destroy();
  const std::string exercised = host.counts.describe(subj.inputs);

  std::string detail = std::to_string(o.events) + " events, seed " + std::to_string(o.seed) + "; " +
                       growth(before, after) + "; lowest in the second quarter " + describe(middle.low) +
                       ", in the last " + describe(last.low) + "; answers outstanding " +
                       std::to_string(outstandingBefore) + " before, " + std::to_string(outstandingAfter) +
                       " after";
  if (outstandingAfter != outstandingBefore) {
    check_result r = check_result::fail("the ledger's outstanding answers grew",
                                        ruleText(protocol_rule::answer_handed_back), detail);
    r.exercised = exercised;
    return r;
  }
  if (flat(middle.low, last.low))
    return check_result::pass(exercised, detail);

  // The rate, per kind of step.
  const char *const kindNames[] = {"control event", "request", "numbered event"};
  std::string rates;
  for (int k = 0; k < 3; ++k) {
    if (ofKind[k] == 0)
      continue;
    char text[160];
    std::snprintf(text, sizeof text, "%s%.3f blocks, %.1f bytes per %s", rates.empty() ? "" : "; ",
                  double(perKind[k].blocks) / double(ofKind[k]), double(perKind[k].bytes) / double(ofKind[k]),
                  kindNames[k]);
    rates += text;
  }
  // The shortest run of the soak's first steps that leaks when repeated.
  step_source again(soakSeed, subj.inputs, false);
  std::vector<step> first(64);
  for (step &s : first)
    s = again.next();
  auto play = [&](const std::vector<step> &s) {
    return leaksOnRepeat(library, o.path, s) ? std::optional<fault>(fault{std::nullopt, false, "leak"})
                                             : std::nullopt;
  };
  check_result r = check_result::fail("the heap kept growing over the soak: " + rates, leakRule, detail);
  if (!sites.empty())
    r.detail += "; " + sites;
  if (play(first)) {
    const std::vector<step> shortest = shrink(first, fault{std::nullopt, false, "leak"}, play, 300);
    heap_figures a, b;
    leaksOnRepeat(library, o.path, shortest, &a, &b);
    r.detail +=
        "; shortest sequence that leaks when repeated 32 times (" + growth(a, b) + "): " + describe(shortest);
    r.session = sessionLines(shortest);
  }
  r.exercised = exercised;
  return r;
}

} // namespace check
} // namespace vorn_host
