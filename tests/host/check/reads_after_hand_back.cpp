// Reads a TG answer after handing it back: the property it puts carries the freed text. It reads
// only short answers, whose freed memory stays mapped, so that the fault shows without a crash.
#include <cstring>

#include "message_types.h"
#include "plain_component.h"

class reads_after_hand_back : public plain_component {
public:
  using plain_component::plain_component;
  void controlEvent(control_notice *) override {
    if (host == nullptr)
      return;
    void *answer = host->callback(const_cast<char *>("TG '1' '11' 'text'"), vorn_msg_command);
    if (answer == nullptr)
      return;
    const bool small = std::strlen(static_cast<const char *>(answer)) < 64;
    host->callback(answer, vorn_msg_release);
    if (!small)
      return;
    char copy[8] = {};
    std::memcpy(copy, answer, 4); // a proper answer, such as text=1, is longer than this
    textPut("text", copy, "1", "21");
  }
};

VORN_COMPONENT_EXPORT(reads_after_hand_back)
