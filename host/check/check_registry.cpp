#include "check/checks.h"

#include "check/platform/heap_probe.h"
#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

const std::vector<check_entry> &allChecks() {
  static const std::vector<check_entry> checks = {
      {"loads", "the library loads and has the export load_vorn_client_script", "the library, opened",
       checkLoads, false},
      {"exports", "the library exports load_vorn_client_script and nothing else", "the library's file",
       checkExports, false},
      {"creates", "creation returns a component, which can be deleted",
       "creation with the path and with an empty path", checkCreates, true},
      {"null-host", "with a null host a component lives a whole life",
       "every learned control, request and numbered event with no host", checkNullHost, true},
      {"message-types", "every message type is answered as the protocol says",
       "types 0 to 9, negative and extreme types, events to every learned control", checkMessageTypes, true},
      {"reply-blocks",
       "type-3 replies: null when empty, else exactly length + 1 bytes, freed once when handed back; the "
       "request text is never freed",
       "every learned request and random ones; SKIP when none is answered", checkReplyBlocks, true},
      {"ownership", "random sequences with hostile answers keep every answer-ownership rule",
       "64 random sequences over the learned inputs; SKIP when no TG or XI answer is handed over",
       checkOwnership, true},
      {"deletion", "deletion sends AS exactly once, and last", "32 random sequences, each a life",
       checkDeletion, true},
      {"lifecycles", "creating and deleting components leaves nothing behind", "--cycles lives",
       checkLifecycles, true},
      {"reloads", "loading, using and unloading the library leaves nothing behind",
       "--reloads loads, each with two lives given every learned input", checkReloads, true},
      {"soak", "many random events on one component keep the heap and the ledger flat",
       "--events random steps on one component", checkSoak, true},
  };
  return checks;
}

bool openLibrary(const check_options &o, component_library &library, check_result &failure) {
  if (library.open(o.library)) {
    watchLibrary(o.library);
    return true;
  }
  failure = check_result::fail("the library does not load: " + library.error(),
                               "a component library loads and has the export load_vorn_client_script");
  return false;
}

bool prepare(const check_options &o, subject &s, check_result &failure) {
  if (!openLibrary(o, s.library, failure))
    return false;
  noteActivity("learning the inputs: creating the component");
  std::string error;
  if (learnInputs(s.library, o, s.inputs, error))
    return true;
  failure =
      check_result::fail("no inputs to check with: " + error, "the export creates and returns a component");
  return false;
}

} // namespace check
} // namespace vorn_host
