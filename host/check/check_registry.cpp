#include "check/checks.h"

namespace vorn_host {
namespace check {

const std::vector<check_entry> &allChecks() {
  static const std::vector<check_entry> checks = {
      {"loads", "the library loads and has the export load_vorn_client_script", checkLoads},
      {"exports", "the library exports load_vorn_client_script and nothing else", checkExports},
      {"creates", "creation returns a component, which can be deleted", checkCreates},
      {"null-host", "with a null host a component lives a whole life", checkNullHost},
      {"message-types", "every message type is answered as the protocol says", checkMessageTypes},
      {"reply-blocks", "type-3 replies: null when empty, else length + 1 bytes, freed when handed back",
       checkReplyBlocks},
      {"ownership", "random sequences with hostile answers keep every answer-ownership rule", checkOwnership},
      {"deletion", "deletion sends AS exactly once, and last", checkDeletion},
      {"lifecycles", "creating and deleting components leaves nothing behind", checkLifecycles},
      {"reloads", "loading, using and unloading the library leaves nothing behind", checkReloads},
      {"soak", "many random events on one component keep the heap and the ledger flat", checkSoak},
  };
  return checks;
}

bool openLibrary(const check_options &o, component_library &library, check_result &failure) {
  if (library.open(o.library))
    return true;
  failure = check_result::fail("the library does not load: " + library.error(),
                               "a component library loads and has the export load_vorn_client_script");
  return false;
}

} // namespace check
} // namespace vorn_host
