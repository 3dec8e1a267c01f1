// vorn_script_helper itself: its construction, its destruction (which sends "AS") and the dispatcher
// of host messages to the handler slots.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "message_types.h"
#include "signature.h"
#include "vorn_script_helper.h"

vorn_script_helper::vorn_script_helper(vorn_client_callback *host, const char *path)
    : host(host), path(path), handleAlarms(false), life(life_stage::making) {
  if (this->path.failed()) {
    life = life_stage::stillborn;
    this->host = nullptr;
  }
  vorn_keep_signature();
}

// A stillborn component has no host left: it sends no "AS" either.
vorn_script_helper::~vorn_script_helper() { sendAs(); }

bool vorn_script_helper::finishCreation() {
  if (life == life_stage::stillborn)
    return false;
  life = life_stage::made;
  return true;
}

void *vorn_script_helper::operator new(decltype(sizeof 0) size) noexcept { return std::malloc(size); }
void vorn_script_helper::operator delete(void *block) noexcept { std::free(block); }

void vorn_script_helper::event7(record_notice *) {}
void vorn_script_helper::event6(record_notice *) {}

namespace {

// Copies a non-empty reply into a block of exactly length + 1 bytes that the host hands back with
// type 5 (freed there with std::free). Null for an empty reply, a reply that could not be built
// whole, or when the block cannot be allocated.
char *replyBlock(const vorn_string &reply) {
  const unsigned n = reply.length();
  if (n == 0 || reply.failed())
    return nullptr;
  char *block = static_cast<char *>(std::malloc(n + 1u));
  if (block != nullptr)
    std::memcpy(block, reply.data(), n + 1);
  return block;
}

} // namespace

void *vorn_script_helper::callback(void *data, int type) {
  life = life_stage::made; // a component that receives messages is past its making
  try {
    switch (type) {
    case vorn_msg_event1: {
      record_notice notice(data);
      event1(&notice);
      return nullptr;
    }
    case vorn_msg_control: {
      if (data == nullptr)
        return nullptr;
      control_notice notice(static_cast<const control_record *>(data));
      if (handleAlarms)
        interceptAlarm(&notice);
      else
        controlEvent(&notice);
      return nullptr;
    }
    case vorn_msg_parent_request: {
      script_message message(static_cast<const char *>(data));
      parent_notice notice(&message);
      return replyBlock(parentRequest(&notice));
    }
    case vorn_msg_numbered_event:
      numberedEvent(static_cast<int>(reinterpret_cast<intptr_t>(data)));
      return nullptr;
    case vorn_msg_release:
      std::free(data);
      return nullptr;
    case vorn_msg_event6: {
      record_notice notice(data);
      event6(&notice);
      return nullptr;
    }
    case vorn_msg_event7: {
      record_notice notice(data);
      event7(&notice);
      return nullptr;
    }
    default:
      return nullptr;
    }
  } catch (...) {
    // A component's own handler threw (the helper never does): nothing crosses the boundary.
    return nullptr;
  }
}
