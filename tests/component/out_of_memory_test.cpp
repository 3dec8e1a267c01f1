// Allocation failures inside the component, with an allocator that fails every allocation from the
// Nth on: a creation that cannot complete returns null and sends nothing, every answer still goes back
// to the host exactly once, and nothing needs the exception machinery (the component never calls
// `new`; its blocks are malloc's).
//
// The component's code is linked in, so that its malloc calls reach the failing allocator
// (failing_allocator.h).
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "control_record.h"
#include "failing_allocator.h"
#include "message_types.h"
#include "text_past_the_limit.h"
#include "vorn_client_export.h"

namespace vorn_test {
namespace {

using failing_allocator::arm;
using failing_allocator::disarm;

const std::string longText(200, 'a'); // longer than any inline text: copies allocate

// A Vantrel made on `host` while memory lasts, attached to it (null if the export failed).
vorn_client_callback *created(failing_host &host) {
  vorn_client_callback *component = load_vorn_client_script(&host, "");
  host.attach(vorn_host::component_handle(component));
  return component;
}

// A creation that does not complete returns null and sends nothing; given every allocation it needs,
// it completes and shows the panel. Every N up to the creation's count is tried.
TEST(OutOfMemory, CreationFailingFromAnyAllocationReturnsNullAndSendsNothing) {
  struct creation_case {
    std::string path;
    long atLeast; // allocations a creation needs: the object, and with a long path its copy and the command
  };
  const creation_case cases[] = {
      {"", 1},
      {"/a/directory/long/enough/that/the/panel/command/needs/the/heap/" + longText, 3},
  };
  for (const creation_case &c : cases) {
    long needed = 0;
    {
      failing_host host;
      arm(1L << 30);
      vorn_client_callback *component = load_vorn_client_script(&host, c.path.c_str());
      needed = disarm();
      ASSERT_NE(component, nullptr);
      vorn_client_delete(component);
    }
    EXPECT_GE(needed, c.atLeast) << "path of " << c.path.size() << " bytes";
    std::printf("a creation with a path of %u bytes makes %ld allocations\n", unsigned(c.path.size()),
                needed);
    for (long n = 0; n <= needed; ++n) {
      failing_host host;
      arm(n);
      vorn_client_callback *component = load_vorn_client_script(&host, c.path.c_str());
      disarm();
      EXPECT_EQ(failing_allocator::newCalls(), 0) << "the component called operator new";
      if (n < needed) {
        EXPECT_EQ(component, nullptr) << "allocations failing from number " << n << " of " << needed;
        EXPECT_TRUE(host.commands().empty()) << "a component never made says nothing (from " << n << ")";
        if (component != nullptr)
          vorn_client_delete(component);
        continue;
      }
      ASSERT_NE(component, nullptr) << "every allocation granted";
      host.attach(vorn_host::component_handle(component));
      host.destroy();
      const std::vector<std::string> expected = {
          "PS '1' '" + (c.path.empty() ? std::string() : c.path + "/") + "p1.vorn_ui'", "AS"};
      EXPECT_EQ(host.commands(), expected);
      EXPECT_TRUE(host.breaches().empty());
    }
  }
}

// Events under exhaustion: whatever fails, every "TG" answer is handed back once, nothing leaks,
// nothing is sent cut short, and the component still ends with "AS".
TEST(OutOfMemory, EveryAnswerIsHandedBackOnce) {
  struct event_case {
    const char *id;
    const char *value;
  };
  const event_case events[] = {{"2", ""}, {"11", "7"}, {"1", ""}};
  for (const event_case &e : events) {
    for (long n = 0; n < 12; ++n) {
      failing_host host;
      host.answers["TG '1' '11' 'text'"] = "text=" + longText;
      vorn_client_callback *component = load_vorn_client_script(&host, "");
      ASSERT_NE(component, nullptr);
      host.attach(vorn_host::component_handle(component));
      const std::string event = std::string("changed=") + e.value + longText.substr(0, 100);
      script_message parsed(event.c_str());
      control_record record{{nullptr, nullptr}, "1", e.id, &parsed};
      arm(n);
      EXPECT_EQ(component->callback(&record, vorn_msg_control), nullptr);
      disarm();
      EXPECT_EQ(failing_allocator::newCalls(), 0) << "the component called operator new";
      EXPECT_EQ(host.ledger().outstanding(), 0u) << "control " << e.id << ", failing from " << n;
      for (const std::string &command : host.commands())
        EXPECT_TRUE(command.empty() || command.back() == '\'') << "cut short: " << command;
      host.destroy();
      EXPECT_EQ(host.commands().back(), "AS");
      for (const vorn_host::breach &b : host.breaches())
        ADD_FAILURE() << "control " << e.id << ", failing from " << n << ": " << b.text;
    }
  }
}

// A parent request whose reply cannot be built answers null, never a block cut short.
TEST(OutOfMemory, ParentReplyIsWholeOrNull) {
  for (long n = 0; n < 8; ++n) {
    failing_host host;
    vorn_client_callback *component = load_vorn_client_script(&host, "");
    ASSERT_NE(component, nullptr);
    host.attach(vorn_host::component_handle(component));
    const std::string set = "myParam=" + longText;
    component->callback(const_cast<char *>(set.c_str()), vorn_msg_parent_request);
    arm(n);
    void *reply = component->callback(const_cast<char *>("return=myParam"), vorn_msg_parent_request);
    disarm();
    if (reply != nullptr) {
      EXPECT_EQ(std::string(static_cast<const char *>(reply)), "myParam=" + longText) << "failing from " << n;
      component->callback(reply, vorn_msg_release);
    }
    host.destroy();
    EXPECT_TRUE(host.breaches().empty()) << "failing from " << n;
  }
}

// A "myParam" request that runs out of memory leaves the parameter as it was, and nothing sticks:
// with memory back, "return=myParam" and "return=all" answer the parameter, never null.
TEST(OutOfMemory, ParameterKeepsItsValueWhenASetRunsOutOfMemory) {
  const std::string kept[] = {"short", std::string(100, 'b')}; // held inline, and in a heap block
  const std::string set = "myParam=" + longText;
  for (const std::string &old : kept) {
    for (long n = 0; n < 6; ++n) {
      failing_host host;
      vorn_client_callback *component = created(host);
      ASSERT_NE(component, nullptr);
      const std::string first = "myParam=" + old;
      component->callback(const_cast<char *>(first.c_str()), vorn_msg_parent_request);
      arm(n);
      component->callback(const_cast<char *>(set.c_str()), vorn_msg_parent_request);
      disarm();
      std::string answers[2];
      const char *const requests[] = {"return=myParam", "return=all"};
      for (int i = 0; i < 2; ++i) {
        void *reply = component->callback(const_cast<char *>(requests[i]), vorn_msg_parent_request);
        ASSERT_NE(reply, nullptr) << requests[i] << " after a set failing from allocation " << n;
        answers[i] = static_cast<const char *>(reply);
        component->callback(reply, vorn_msg_release);
      }
      EXPECT_TRUE(answers[0] == first || answers[0] == set) << "failing from " << n << ": " << answers[0];
      EXPECT_EQ(answers[1], answers[0]) << "failing from " << n;
      host.destroy();
      EXPECT_TRUE(host.breaches().empty()) << "failing from " << n;
    }
  }
}

// A "TG" answer that cannot be copied, or whose value cannot be, counts as no answer: control 2
// still sends its "TP", which clears control 22.
TEST(OutOfMemory, ControlTwoClearsItsCopyWhenTheAnswerCannotBeCopied) {
  const long copies[] = {0, 1}; // the answer's copy fails, then the copy of its value
  for (long n : copies) {
    failing_host host;
    host.answers["TG '1' '11' 'text'"] = "text=" + longText;
    vorn_client_callback *component = created(host);
    ASSERT_NE(component, nullptr);
    script_message parsed("changed");
    control_record record{{nullptr, nullptr}, "1", "2", &parsed};
    arm(n);
    component->callback(&record, vorn_msg_control);
    disarm();
    const std::vector<std::string> expected = {"PS '1' 'p1.vorn_ui'", "TG '1' '11' 'text'",
                                               "TP 'text=' '1' '22'"};
    EXPECT_EQ(host.commands(), expected) << "failing from " << n;
    EXPECT_EQ(host.ledger().outstanding(), 0u);
    host.destroy();
    EXPECT_TRUE(host.breaches().empty()) << "failing from " << n;
  }
}

// A path of 2^32 bytes or more cannot be held: no component is made and nothing is sent. Before, the
// path was cut to its last 16 bytes and the panel shown from there.
TEST(OutOfMemory, APathOf4GiBOrMoreMakesNoComponent) {
  const text_past_the_limit huge;
  if (huge.text() == nullptr)
    GTEST_SKIP() << "a text past 4 GiB needs 64-bit Linux";
  failing_host host;
  vorn_client_callback *component = load_vorn_client_script(&host, huge.text());
  EXPECT_EQ(component, nullptr);
  EXPECT_TRUE(host.commands().empty());
  if (component != nullptr)
    vorn_client_delete(component);
}

} // namespace
} // namespace vorn_test
