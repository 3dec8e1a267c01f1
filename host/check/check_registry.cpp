/*
 * Holds the table of checks in the order they run, and the start that checks share: opening the
 * library and getting inputs to play. prepare opens the library through openLibrary, then takes
 * the inputs from the first source that gives them: those shared for the run, an exploration done
 * apart, or learning in this process. Both report failure by returning false with a finished
 * result for the check to return.
 */
#include "check/checks.h"

#include "check/explore.h"

#include "check/platform/heap_probe.h"
#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

// Needs are joined as bits: `created` is 1 | 2 = 3, so a check marked with it needs both facts.
// "loads" and "creates" establish those facts and so must stay ahead of the entries that need
// them.
const std::vector<check_entry> &allChecks() {
  const unsigned loads = fact_library_loads, created = fact_library_loads | fact_component_created;
  const char *const reach =
      "if the component does it behind a control, a request or a state not reached, give a "
      "--session that reaches it";
  static const std::vector<check_entry> checks = {
      {"loads", "the library loads and has the export load_vorn_client_script", "the library, opened",
       checkLoads, 0, 0, fact_library_loads, ""},
      {"exports", "the library exports load_vorn_client_script and nothing else", "the library's file",
       checkExports, loads, 0, 0, ""},
      {"creates", "creation returns a component, which can be deleted",
       "creation with the path and with an empty path", checkCreates, loads, 0, fact_component_created, ""},
      {"null-host", "with a null host a component lives a whole life",
       "every learned control, request and numbered event with no host", checkNullHost, created, 0, 0, ""},
      {"message-types", "every message type is answered as the protocol says",
       "types 0 to 9, negative and extreme types, events to every learned control", checkMessageTypes,
       created, 0, 0, ""},
      {"reply-blocks", "type-3 replies, each judged as it comes back, and every free meanwhile",
       "every learned request twice and random ones, up to 300", checkReplyBlocks, created,
       fact_request_answered, 0, "give a --session with a request the component answers"},
      {"ownership", "random sequences with hostile answers", "64 random sequences over the learned inputs",
       checkOwnership, created, fact_answer_handed_over, 0, reach},
      {"deletion", "random lives, each ended by a deletion", "32 random sequences, each a life",
       checkDeletion, created, 0, 0, ""},
      {"lifecycles", "creating, using and deleting components leaves nothing of theirs behind",
       "--cycles lives, 16 of them given every learned input with every answer mode", checkLifecycles,
       created, 0, 0, ""},
      {"reloads", "loading, using and unloading the library leaves nothing behind",
       "--reloads loads, each with two lives given every learned input", checkReloads, created, 0, 0, ""},
      {"soak", "many random events on one component keep its own blocks flat (a plateau is not a leak)",
       "--events random steps on one component, longer while its blocks still grow", checkSoak, created, 0, 0,
       ""},
  };
  return checks;
}

// The fact is noted only once the library is open; on failure `library.error()` goes into the
// reason.
bool openLibrary(const check_options &o, component_library &library, check_result &failure) {
  if (library.open(o.library)) {
    watchLibrary(o.library);
    establish(fact_library_loads);
    return true;
  }
  failure = check_result::fail("the library does not load: " + library.error(),
                               "a component library loads and has the export load_vorn_client_script");
  return false;
}

bool prepare(const check_options &o, subject &s, check_result &failure) {
  if (!openLibrary(o, s.library, failure))
    return false;
  // Copied, so that a check can add to its own inputs while it plays, as the soak does with panels
  // shown later.
  if (const input_vocabulary *shared = sharedInputs()) {
    s.inputs = *shared; // explored once for the whole run
    return true;
  }
  std::string error;
  if (exploreApart(o, s.inputs, error))
    return true;
  // Exploring failed: what creation alone shows, so that the check still reports on the component.
  noteActivity("learning the inputs: creating the component");
  // Taken before learning, so that the facts learning adds can be told apart. With 1 noted before
  // and 15 after, the reset leaves 1 | (15 & 2) = 3: the component counts as created, but an
  // answer handed over or a request answered must come from the check's own play.
  const unsigned before = established();
  const bool learned = learnInputs(s.library, o, s.inputs, error);
  // Answers and replies seen while learning are not what the check played.
  resetFacts(before | (established() & fact_component_created));
  if (learned)
    return true;
  failure =
      check_result::fail("no inputs to check with: " + error, "the export creates and returns a component");
  return false;
}

} // namespace check
} // namespace vorn_host
