// What stays behind: after many lives, after many loads, and over a long run of events.
#include "checks.h"
#include "heap_probe.h"
#include "hostile_host.h"
#include "sequence_play.h"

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

bool same(const heap_figures &a, const heap_figures &b) {
  return a.blocks == b.blocks && a.bytes == b.bytes && a.system == b.system;
}

// Lets the soak tolerate what a component legitimately keeps between events (texts it stores, a
// copy of the largest answer) while any growth per event shows over thousands of events.
bool flat(const heap_figures &before, const heap_figures &after) {
  const std::size_t slackBlocks = 16, slackBytes = 3 * 1024 * 1024;
  return after.blocks <= before.blocks + slackBlocks && after.bytes <= before.bytes + slackBytes &&
         after.system <= before.system + slackBytes;
}

void settle(hostile_host &host) {
  host.clearTranscript();
  host.ledger().clearBreaches();
}

void warmUp(hostile_host &host) {
  for (const step &s : everyKindAndMode()) {
    host.play(s);
    settle(host);
  }
}

// Whether repeating `steps` on one component makes the heap grow: the state after each repetition is
// the same, so any growth is a leak.
bool leaksOnRepeat(const component_library &library, const std::string &path, const std::vector<step> &steps,
                   heap_figures *before = nullptr, heap_figures *after = nullptr) {
  hostile_host host;
  vorn_client_callback *component = library.create(&host, path.c_str());
  if (component == nullptr)
    return false;
  host.attach(component);
  warmUp(host);
  for (const step &s : steps) {
    host.play(s);
    settle(host);
  }
  const heap_figures start = heapNow();
  for (int round = 0; round < 32; ++round)
    for (const step &s : steps) {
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

} // namespace

check_result checkLifecycles(const check_options &o) {
  component_library library;
  check_result failure;
  if (!openLibrary(o, library, failure))
    return failure;
  auto life = [&] {
    hostile_host host;
    vorn_client_callback *component = library.create(&host, o.path.c_str());
    if (component == nullptr)
      return false;
    host.attach(component);
    host.destroy();
    return true;
  };
  for (int i = 0; i < 2; ++i)
    if (!life())
      return check_result::fail("creation returned null", "the export creates and returns a component");
  const heap_figures before = heapNow();
  for (unsigned long i = 0; i < o.cycles; ++i)
    life();
  const heap_figures after = heapNow();
  const std::string detail = std::to_string(o.cycles) + " lives; " + growth(before, after);
  if (!same(before, after))
    return check_result::fail("creating and deleting components left blocks behind", leakRule, detail);
  return check_result::pass(detail);
}

check_result checkReloads(const check_options &o) {
  auto reload = [&](std::string &error) {
    component_library library;
    if (!library.open(o.library)) {
      error = library.error();
      return false;
    }
    return true;
  };
  std::string error;
  for (int i = 0; i < loaderWarmUp; ++i)
    if (!reload(error))
      return check_result::fail("the library does not load: " + error,
                                "a component library loads and has the export load_vorn_client_script");
  const heap_figures before = heapNow();
  for (unsigned long i = 0; i < o.reloads; ++i)
    reload(error);
  const heap_figures after = heapNow();
  const std::string detail = std::to_string(o.reloads) + " loads and unloads; " + growth(before, after);
  if (!same(before, after))
    return check_result::fail("loading and unloading the library left blocks behind",
                              "a library frees at unloading whatever it allocated when loaded", detail);
  return check_result::pass(detail);
}

check_result checkSoak(const check_options &o) {
  component_library library;
  check_result failure;
  if (!openLibrary(o, library, failure))
    return failure;
  hostile_host host;
  vorn_client_callback *component = library.create(&host, o.path.c_str());
  if (component == nullptr)
    return check_result::fail("creation returned null", "the export creates and returns a component");
  host.attach(component);
  warmUp(host);
  const heap_figures before = heapNow();
  const std::size_t outstandingBefore = host.ledger().outstanding();
  const std::uint32_t soakSeed = mixSeed(o.seed, 4, 0);
  step_source source(soakSeed, false);
  for (unsigned long i = 0; i < o.events; ++i) {
    host.play(source.next());
    settle(host);
  }
  const heap_figures after = heapNow();
  const std::size_t outstandingAfter = host.ledger().outstanding();
  host.destroy();

  std::string detail = std::to_string(o.events) + " events, seed " + std::to_string(o.seed) + "; " +
                       growth(before, after) + "; answers outstanding " + std::to_string(outstandingBefore) +
                       " before, " + std::to_string(outstandingAfter) + " after";
  if (outstandingAfter != outstandingBefore)
    return check_result::fail("the ledger's outstanding answers grew", ruleText(rule::answer_handed_back),
                              detail);
  if (flat(before, after))
    return check_result::pass(detail);

  // The shortest run of the soak's first steps that leaks when repeated.
  step_source again(soakSeed, false);
  std::vector<step> first(64);
  for (step &s : first)
    s = again.next();
  auto play = [&](const std::vector<step> &s) {
    return leaksOnRepeat(library, o.path, s) ? std::optional<fault>(fault{rule::other, false, "leak"})
                                             : std::nullopt;
  };
  if (play(first)) {
    const std::vector<step> shortest = shrink(first, fault{rule::other, false, "leak"}, play, 300);
    heap_figures a, b;
    leaksOnRepeat(library, o.path, shortest, &a, &b);
    detail +=
        "; shortest sequence that leaks when repeated 32 times (" + growth(a, b) + "): " + describe(shortest);
  }
  return check_result::fail("the heap grew over the soak", leakRule, detail);
}

} // namespace check
} // namespace vorn_host
