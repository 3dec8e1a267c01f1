// The library and the component's creation: loading, exports, creation, a life with a null host.
#include <cstdint>

#include "check/checks.h"
#include "check/hostile_host.h"
#include "check/platform/isolation.h"
#include "check/platform/library_exports.h"
#include "check/unreadable_page.h"
#include "control_record.h"
#include "message_types.h"

namespace vorn_host {
namespace check {

check_result checkLoads(const check_options &o) {
  component_library library;
  check_result failure;
  if (!openLibrary(o, library, failure))
    return failure;
  return check_result::pass(std::string("export ") + export_name + " found");
}

check_result checkExports(const check_options &o) {
  std::vector<std::string> names;
  std::string error;
  if (!exportedNames(o.library, names, error))
    return check_result::fail(error, "the library exports load_vorn_client_script and nothing else");
  bool found = false;
  std::string extra;
  for (const std::string &n : names) {
    if (n == export_name)
      found = true;
    else
      extra += (extra.empty() ? "" : ", ") + n;
  }
  if (!found || !extra.empty()) {
    std::string reason = found ? "" : std::string("no export ") + export_name;
    if (!extra.empty())
      reason += (reason.empty() ? "" : "; ") + std::string("it also exports ") + extra;
    return check_result::fail(reason, "the library exports load_vorn_client_script and nothing else");
  }
  return check_result::pass();
}

check_result checkCreates(const check_options &o) {
  component_library library;
  check_result failure;
  if (!openLibrary(o, library, failure))
    return failure;
  for (const std::string &path : {o.path, std::string()}) {
    hostile_host host;
    vorn_client_callback *component = library.create(&host, path.c_str());
    if (component == nullptr)
      return check_result::fail("creation with the path \"" + path + "\" returned null",
                                "the export creates and returns a component");
    host.attach(component);
    host.destroy();
  }
  return check_result::pass("created with the path \"" + o.path + "\" and with an empty path");
}

check_result checkNullHost(const check_options &o) {
  component_library library;
  check_result failure;
  if (!openLibrary(o, library, failure))
    return failure;
  noteActivity("creating with a null host");
  vorn_client_callback *component = library.create(nullptr, o.path.c_str());
  if (component == nullptr)
    return check_result::fail("creation with a null host returned null",
                              "a null host is accepted: creation succeeds and nothing is ever sent");
  // A whole life of messages, none of which can be sent anywhere.
  noteActivity("delivering messages with a null host");
  std::size_t delivered = 0;
  script_message parsed("alarm=ack");
  for (const char *id : {"1", "2", "11", "21", "22", "ActionAll", "AckAll"}) {
    control_record record{{nullptr, nullptr}, "1", id, &parsed};
    component->callback(&record, vorn_msg_control);
    ++delivered;
  }
  for (const char *request :
       {"_events", "_commands", "return=all", "myParam=abc", "return=myParam", "instance=x"}) {
    if (void *reply = component->callback(const_cast<char *>(request), vorn_msg_parent_request))
      component->callback(reply, vorn_msg_release);
    ++delivered;
  }
  component->callback(nullptr, vorn_msg_parent_request);
  component->callback(nullptr, vorn_msg_release);
  for (int type : {vorn_msg_event1, vorn_msg_event6, vorn_msg_event7})
    component->callback(unreadableAddress(), type);
  component->callback(reinterpret_cast<void *>(static_cast<std::intptr_t>(5)), vorn_msg_numbered_event);
  delivered += 6;
  noteActivity("deleting with a null host");
  vorn_client_delete(component);
  return check_result::pass(std::to_string(delivered) + " messages and the deletion, with no host");
}

} // namespace check
} // namespace vorn_host
