/*
 * Checks how the component's callback treats its untyped datum, which the message type alone gives
 * a meaning: an opaque pointer, a control record, a request text, a block to free or a plain
 * integer. Most tests go through the fixture's host, with raw() passing a datum and type directly
 * where a null or odd value matters. The recording component notes each handler call as text, so
 * its calls show both what was dispatched and how it was read. The last test runs a component with
 * no host.
 */
#include <cstdint>
#include <cstring>

#include "control_record.h"
#include "helper_fixture.h"

namespace vorn_test {
namespace {

using V = std::vector<std::string>;

// The datum is the address of a plain int, not a real record, so a handler can only report the
// address, which the test compares as a decimal number.
TEST_F(HelperTest, OpaqueRecordsReachTheirHandlersUnread) {
  create();
  int token = 0;
  const std::string datum = std::to_string(reinterpret_cast<uintptr_t>(&token));
  for (int type : {vorn_msg_event1, vorn_msg_event6, vorn_msg_event7})
    EXPECT_EQ(host.raw(&token, type), nullptr);
  EXPECT_EQ(component->calls, (V{"event1 " + datum, "event6 " + datum, "event7 " + datum}));
}

// Only the name's first part reaches the handler: "click.left=7" is seen as click=7.
TEST_F(HelperTest, ControlEventShowsRecordThroughTheNotice) {
  create();
  host.controlEvent("1", "11", "click.left=7");
  host.controlEvent("2", "ActionAll", "alarm=3"); // alarms off: an ordinary control
  EXPECT_EQ(component->calls, (V{"control 1 11 click=7", "control 2 ActionAll alarm=3"}));
}

TEST_F(HelperTest, ControlEventWithNullRecordIsIgnored) {
  create();
  EXPECT_EQ(host.raw(nullptr, vorn_msg_control), nullptr);
  EXPECT_TRUE(component->calls.empty());
}

// Each null field reads as empty by itself, so a null message shows as "=", an empty name and an
// empty value. Two cases share the parsed message, so dispatching must leave it usable.
TEST_F(HelperTest, ControlRecordWithNullFieldsReadsThemAsEmpty) {
  script_message parsed("changed=7");
  const struct {
    const char *panel, *id;
    script_message *message;
    const char *call;
  } cases[] = {
      {"1", "11", nullptr, "control 1 11 ="},
      {nullptr, "11", &parsed, "control  11 changed=7"},
      {"1", nullptr, &parsed, "control 1  changed=7"},
      {nullptr, nullptr, nullptr, "control   ="},
  };
  create();
  for (const auto &c : cases) {
    control_record record{{nullptr, nullptr}, c.panel, c.id, c.message};
    EXPECT_EQ(host.raw(&record, vorn_msg_control), nullptr);
    // Stops here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(component->calls.empty());
    EXPECT_EQ(component->calls.back(), c.call);
  }
  EXPECT_EQ(component->calls.size(), 4u);
}

// The reply block belongs to the component's side: the host hands it back with a release message
// instead of freeing it itself.
TEST_F(HelperTest, ParentReplyIsAnExactBlockFreedWhenHandedBack) {
  create();
  component->reply = "x";
  // A writable array, so that a parser cutting the text at "." or "=" in place would show in the
  // last check.
  char request[] = "myParam.sub=v";
  void *block = host.raw(request, vorn_msg_parent_request);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "x", 2), 0) << "the character, then its NUL";
  EXPECT_EQ(host.raw(block, vorn_msg_release), nullptr); // freed; a leak or double free shows under valgrind
  EXPECT_EQ(component->calls, (V{"request myParam=v"}));
  EXPECT_STREQ(request, "myParam.sub=v") << "the host's text is not written";
}

// With no reply set, both requests still reach the handler, but null comes back and there is
// nothing to release. A null request reads as an empty name and value.
TEST_F(HelperTest, EmptyReplyIsNull) {
  create();
  EXPECT_EQ(host.raw(const_cast<char *>("return"), vorn_msg_parent_request), nullptr);
  EXPECT_EQ(host.raw(nullptr, vorn_msg_parent_request), nullptr);
  EXPECT_EQ(component->calls, (V{"request return=", "request ="}));
}

// 100000 characters would expose a fixed-size buffer or a cut in the reply's path.
TEST_F(HelperTest, LongReplyRoundTrips) {
  create();
  component->reply = std::string(100000, 'r');
  EXPECT_EQ(host.parentRequest("return=all"), component->reply);
}

// The datum is the number itself, so 0 must be dispatched like the others and not dropped as a
// null pointer; -3 and the largest 32-bit int check sign and width.
TEST_F(HelperTest, NumberedEventCarriesTheIntegerInTheDatum) {
  create();
  for (int id : {7, 0, -3, 2147483647})
    host.numberedEvent(id);
  EXPECT_EQ(component->calls, (V{"numbered 7", "numbered 0", "numbered -3", "numbered 2147483647"}));
}

TEST_F(HelperTest, OtherTypesAndNullReleaseDoNothing) {
  create();
  int token = 0;
  // Type 5 is the release, given null here because the token is on the stack and must not be
  // freed. The other types get a non-null datum, so it is the type that makes them do nothing.
  for (int type : {0, 8, -1, 100, 5})
    EXPECT_EQ(host.raw(type == 5 ? nullptr : &token, type), nullptr) << type;
  EXPECT_TRUE(component->calls.empty());
  EXPECT_TRUE(sent().empty());
}

// The component is gone after destroy(), so only the host's record of commands may be read.
TEST_F(HelperTest, DeletionSendsAsOnceAndLast) {
  create();
  component->sendEt(1);
  host.destroy();
  EXPECT_EQ(host.commands(), (V{"ET 1", "AS"}));
}

TEST(HelperNullHost, WholeLifeSendsNothing) {
  table_host witness; // never given to the component: it must see nothing
  auto *component = new recording_component(nullptr, "/some/dir");
  EXPECT_TRUE(component->panelShow("1", "p1.vorn_ui", "")) << "no host: shown without asking";
  // The old text shows that textGet clears its output even when there is no host to ask.
  vorn_string out("stale");
  component->textGet("text", "1", "11", out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(component->controlList("1", "alm_").count(), 0u);
  component->textPut("text", "v", "1", "11");
  component->sendEt(3);
  component->alarmAction("ack");
  control_record record{{nullptr, nullptr}, "1", "AckAll", nullptr};
  script_message parsed("x");
  record.message = &parsed;
  component->callback(&record, vorn_msg_control);
  // Ends the component made with new above; the pointer must not be used after this.
  vorn_client_delete(component);
  EXPECT_TRUE(witness.transcript().empty());
}

} // namespace
} // namespace vorn_test
