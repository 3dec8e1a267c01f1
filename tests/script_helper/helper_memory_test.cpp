// The helper under memory exhaustion (failing_allocator.h): only a component's making can leave it
// stillborn; later, a command that cannot be built is dropped alone and "AS" still ends its life.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control_record.h"
#include "failing_allocator.h"
#include "message_types.h"
#include "vorn_script_helper.h"

namespace vorn_test {
namespace {

using failing_allocator::arm;
using failing_allocator::disarm;

const std::string longCommandText(200, 'c'); // longer than any inline text: a command holding it allocates

// Sends nothing while it is made; its first command comes from a control event, or from its
// destructor, where memory runs out.
class late_speaker : public vorn_script_helper {
public:
  late_speaker(vorn_client_callback *host, bool speaksAtTheEnd)
      : vorn_script_helper(host, ""), speaksAtTheEnd_(speaksAtTheEnd) {}
  ~late_speaker() override {
    if (speaksAtTheEnd_) {
      arm(0);
      speak();
      disarm();
    }
  }
  void speak() { textPut("text", longCommandText.c_str(), "1", "2"); }
  void controlEvent(control_notice *) override { speak(); }
  int event1(record_notice *) override { return 0; }
  vorn_string parentRequest(parent_notice *) override { return vorn_string(); }
  void numberedEvent(int) override {}

private:
  bool speaksAtTheEnd_;
};

TEST(HelperOutOfMemory, AFirstCommandThatFailsAfterCreationDropsOnlyItself) {
  struct late_case {
    const char *name;
    bool handedOver;     // finishCreation called, as the export does
    bool speaksAtTheEnd; // the first command comes from the destructor, else from a control event
  };
  const late_case cases[] = {
      {"handed over, first command in an event", true, false},
      {"made without the export, first command in an event", false, false},
      {"handed over, first command in the destructor", true, true},
  };
  for (const late_case &c : cases) {
    failing_host host;
    late_speaker *component = new late_speaker(&host, c.speaksAtTheEnd);
    if (c.handedOver) {
      ASSERT_TRUE(component->finishCreation()) << c.name;
    }
    host.attach(vorn_host::component_handle(component));
    script_message parsed("changed");
    control_record record{{nullptr, nullptr}, "1", "5", &parsed};
    if (!c.speaksAtTheEnd) {
      arm(0);
      component->callback(&record, vorn_msg_control);
      disarm();
      component->callback(&record, vorn_msg_control); // with memory back it speaks as ever
    }
    host.destroy();
    std::vector<std::string> expected;
    if (!c.speaksAtTheEnd)
      expected.push_back("TP 'text=" + longCommandText + "' '1' '2'");
    expected.push_back("AS");
    EXPECT_EQ(host.commands(), expected) << c.name;
    EXPECT_TRUE(host.breaches().empty()) << c.name;
  }
}

// Out of memory before anything was sent while it is made: finishCreation says so, and the component
// sends nothing, not even "AS" when it is deleted.
TEST(HelperOutOfMemory, ACommandThatFailsWhileMakingLeavesTheComponentStillborn) {
  failing_host host;
  late_speaker *component = new late_speaker(&host, false);
  arm(0);
  component->speak();
  disarm();
  component->speak(); // memory back: still nothing
  EXPECT_FALSE(component->finishCreation());
  vorn_client_delete(component);
  EXPECT_TRUE(host.commands().empty());
}

} // namespace
} // namespace vorn_test
