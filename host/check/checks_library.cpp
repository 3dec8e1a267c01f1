// The library and the component's creation: loading, exports, creation, a life with a null host.
#include <cstdint>
#include <cstdlib>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "check/checks.h"
#include "check/guarded_component.h"
#include "check/hostile_host.h"
#include "check/platform/isolation.h"
#include "check/platform/library_exports.h"
#include "check/unreadable_page.h"
#include "control_record.h"
#include "message_types.h"

namespace vorn_host {
namespace check {

namespace {

std::string demangled(const std::string &name) {
#if defined(__GNUG__)
  int status = 0;
  // Given no buffer, __cxa_demangle allocates the text with malloc, so it is copied and then
  // released with std::free. Null means the name could not be demangled, and the name is returned
  // unchanged.
  char *readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (readable != nullptr) {
    std::string out = readable;
    std::free(readable);
    return out;
  }
#endif
  return name;
}

// An export that is the entry point under C++ linkage, demangled; empty when there is none.
std::string mangledEntry(const std::string &library) {
  // A mangled name holds the plain one inside it, as _Z23load_vorn_client_scriptv does, so a name
  // that contains the entry point's without being equal to it is taken as a match. The first match
  // is returned; an export table that cannot be read gives the empty text too.
  std::vector<std::string> names;
  std::string error;
  if (!exportedNames(library, names, error))
    return std::string();
  for (const std::string &n : names)
    if (n != vorn_client_export_name && n.find(vorn_client_export_name) != std::string::npos)
      return n + " (" + demangled(n) + ")";
  return std::string();
}

} // namespace

check_result checkLoads(const check_options &o) {
  component_library library;
  check_result failure;
  if (openLibrary(o, library, failure))
    return check_result::pass("the library opened",
                              std::string("export ") + vorn_client_export_name + " found");
  // The exports are looked up by the library's path, so this works although opening it has just
  // failed. A match only adds to the reason; the result is a failure either way.
  const std::string mangled = mangledEntry(o.library);
  if (!mangled.empty())
    failure.reason += "; it exports " + mangled +
                      " instead: the entry point has C++ linkage. Declare it extern \"C\", or define it "
                      "with VORN_COMPONENT_EXPORT(YourClass) from vorn_component_export.h";
  return failure;
}

check_result checkExports(const check_options &o) {
  std::vector<std::string> names;
  std::string error;
  if (!exportedNames(o.library, names, error))
    return check_result::fail(error, "the library exports load_vorn_client_script and nothing else");
  bool found = false;
  std::string extra;
  for (const std::string &n : names) {
    if (n == vorn_client_export_name)
      found = true;
    else
      extra += (extra.empty() ? "" : ", ") + n;
  }
  // Both faults can hold at once and are then joined in one reason: the missing export first, then
  // the extra names.
  if (!found || !extra.empty()) {
    std::string reason = found ? "" : std::string("no export ") + vorn_client_export_name;
    if (!extra.empty())
      reason += (reason.empty() ? "" : "; ") + std::string("it also exports ") + extra;
    return check_result::fail(reason, "the library exports load_vorn_client_script and nothing else");
  }
  return check_result::pass("the export table of " + counted(names.size(), "name", "names"));
}

check_result checkCreates(const check_options &o) {
  component_library library;
  check_result failure;
  if (!openLibrary(o, library, failure))
    return failure;
  for (const std::string &path : {o.path, std::string()}) {
    hostile_host host;
    if (!host.create(library, path))
      return check_result::fail("creation with the path \"" + path + "\" returned null",
                                "the export creates and returns a component");
    // Deleted before the verdict is asked for, so that a rule broken during the deletion is
    // reported with this life too.
    host.destroy();
    if (std::optional<check_result> broken = host.verdict("a life created with the path \"" + path + "\""))
      return *broken;
  }
  return check_result::pass("2 lives", "created with the path \"" + o.path + "\" and with an empty path");
}

// No hostile_host takes part, so no verdict is asked for: the check passes by getting a component
// and reaching the end alive. Each step is noted before it is made, so that the last note names
// the step under way if the process ends there.
check_result checkNullHost(const check_options &o) {
  subject s;
  check_result failure;
  if (!prepare(o, s, failure))
    return failure;
  noteActivity("creating with a null host");
  component_handle component = createGuarded(s.library, nullptr, o.path.c_str());
  if (component == nullptr)
    return check_result::fail("creation with a null host returned null",
                              "a null host is accepted: creation succeeds and nothing is ever sent");
  // A whole life of messages, none of which can be sent anywhere.
  std::size_t delivered = 0;
  for (const control_target &c : s.inputs.controls)
    for (const std::string &text : eventTextsFor(c.kind)) {
      noteActivity("delivering a control event to panel '" + c.panel + "' id '" + c.id +
                   "' with a null host");
      script_message parsed(text.c_str());
      // The record points at `parsed`, which lives only for this pass of the loop, so the pointer
      // is good only during the callback.
      control_record record{{nullptr, nullptr}, c.panel.c_str(), c.id.c_str(), &parsed};
      component->callback(&record, vorn_msg_control);
      ++delivered;
    }
  for (const std::string &request : s.inputs.requests) {
    noteActivity("delivering the request '" + request + "' with a null host");
    const host_text text(request);
    // A reply block goes back to the component that made it, through the same callback with the
    // release type. A null reply means there is nothing to release.
    if (void *reply = component->callback(text.get(), vorn_msg_parent_request))
      component->callback(reply, vorn_msg_release);
    ++delivered;
  }
  noteActivity("delivering the other types with a null host");
  component->callback(nullptr, vorn_msg_parent_request);
  component->callback(nullptr, vorn_msg_release);
  // These types get an address meant not to be read, so a component that looks behind the pointer
  // faults here instead of going unnoticed.
  for (int type : {vorn_msg_event1, vorn_msg_event6, vorn_msg_event7})
    component->callback(unreadableAddress(), type);
  for (int n : s.inputs.numbers) {
    noteActivity("delivering the numbered event " + std::to_string(n) + " with a null host");
    // The number travels in the pointer's own value, with no memory behind it. Going through
    // std::intptr_t first widens it to pointer size and keeps the sign of a negative number.
    component->callback(reinterpret_cast<void *>(static_cast<std::intptr_t>(n)), vorn_msg_numbered_event);
  }
  // The 5 are the null request, the null release and the three types above; with 4 numbers this
  // adds 9. Releases of reply blocks are not counted.
  delivered += 5 + s.inputs.numbers.size();
  noteActivity("deleting with a null host");
  // Deletes the component here, while the library in `s` is still open and before the pass is
  // built, so that a crash in the deletion cannot follow a pass.
  component.reset();
  return check_result::pass(std::to_string(s.inputs.controls.size()) + " controls, " +
                                counted(s.inputs.requests.size(), "request", "requests") + ", " +
                                std::to_string(delivered) + " messages and the deletion, with no host",
                            s.inputs.summary());
}

} // namespace check
} // namespace vorn_host
