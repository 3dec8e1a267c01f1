/*
 * Drives the built component through a table host and compares the exact commands it sends, in
 * order. The fixture tests create one component, drop the creation's commands with a first sent(),
 * and then read what each event caused. The creation tests make their own host, or pass null,
 * because the path, the answer to the first command or the host itself is what varies there. The
 * last test makes no component and searches the bytes of the library file.
 */
#include <cstring>
#include <optional>

#include "debug_capture.h"
#include "vantrel_fixture.h"

namespace vorn_test {
namespace {

using V = std::vector<std::string>;

TEST_F(VantrelTest, CopiesTheChildsTextOnRequest) {
  create();
  sent();
  host.answers["TG '1' '11' 'text'"] = "text=abc";
  host.controlEvent("1", "2", "click");
  EXPECT_EQ(sent(), (V{"TG '1' '11' 'text'", "TP 'text=abc' '1' '22'"}));
  // One block was issued, the answer to TG; the TP that followed added none.
  EXPECT_EQ(host.ledger().issued(), 1u);
}

TEST(VantrelCreation, ShowsPanelOneFromItsPath) {
  // A path that is not empty gets a slash whatever it ends with, so "/opt/panels/" gives
  // "/opt/panels//p1.vorn_ui". A null path counts as the empty one and gives the bare file name.
  const struct {
    const char *path, *command;
  } cases[] = {
      {"D", "PS '1' 'D/p1.vorn_ui'"},
      {"", "PS '1' 'p1.vorn_ui'"},
      {nullptr, "PS '1' 'p1.vorn_ui'"},
      {"/opt/panels/", "PS '1' '/opt/panels//p1.vorn_ui'"},
  };
  for (const auto &c : cases) {
    for (bool accepted : {true, false}) {
      table_host host;
      if (accepted)
        host.answers[c.command] = "ok"; // a refusal changes nothing for the component
      host.attach(vantrelLibrary().create(&host, c.path));
      ASSERT_NE(host.component(), nullptr);
      host.destroy();
      EXPECT_EQ(host.commands(), (V{c.command, "AS"})) << (c.path ? c.path : "(null)");
      EXPECT_TRUE(host.breaches().empty());
    }
  }
}

TEST(VantrelCreation, NullHostThroughAWholeLife) {
  vorn_host::component_handle component = vantrelLibrary().create(nullptr, "/dir");
  ASSERT_NE(component, nullptr);
  script_message parsed("x=1");
  // With a host, controls 1, 2 and 11 each send a command; control 2 also asks for a text first,
  // and here must do without the answer.
  for (const char *id : {"1", "2", "11", "5"}) {
    control_record record{{nullptr, nullptr}, "1", id, &parsed};
    EXPECT_EQ(component->callback(&record, vorn_msg_control), nullptr);
  }
  // The number travels as the pointer's own value, so there is nothing behind it to read.
  EXPECT_EQ(component->callback(reinterpret_cast<void *>(5), vorn_msg_numbered_event), nullptr);
  void *reply = component->callback(const_cast<char *>("_events"), vorn_msg_parent_request);
  ASSERT_NE(reply, nullptr);
  EXPECT_STREQ(static_cast<char *>(reply), "notify=*");
  // The reply goes back to the component even without a host, since the component frees its own
  // reply blocks.
  component->callback(reply, vorn_msg_release);
  component.reset(); // nothing to send to, nothing to crash on
}

struct ControlCase {
  const char *panel, *id, *event;
  std::optional<std::string> childText; // the answer to TG '1' '11' 'text'
  V expected;
};

// The value sent on is what follows the first '=', so "a.b.c=x.y=z" gives "x.y=z", and a text
// without '=' gives an empty value. An id has to be a number to its last character: "01" counts as
// 1, while "1x" and "1abc" match nothing.
TEST_F(VantrelTest, ControlEventsOfPanelOne) {
  const ControlCase cases[] = {
      {"1", "1", "click", std::nullopt, {"TP 'text=Hello from Parent' '1' '11'"}},
      {"1", "2", "", std::string("text=abc"), {"TG '1' '11' 'text'", "TP 'text=abc' '1' '22'"}},
      {"1", "2", "", std::nullopt, {"TG '1' '11' 'text'", "TP 'text=' '1' '22'"}},
      {"1", "2", "", std::string("value=9"), {"TG '1' '11' 'text'", "TP 'text=' '1' '22'"}},
      {"1", "11", "changed=7", std::nullopt, {"TP 'text=7' '1' '21'"}},
      {"1", "11", "a.b.c=x.y=z", std::nullopt, {"TP 'text=x.y=z' '1' '21'"}},
      {"1", "11", "novalue", std::nullopt, {"TP 'text=' '1' '21'"}},
      {"1", "11", "", std::nullopt, {"TP 'text=' '1' '21'"}},
      {"2", "1", "click", std::nullopt, {}},
      {"01", "1", "click", std::nullopt, {"TP 'text=Hello from Parent' '1' '11'"}}, // denotes 1
      {"1x", "1", "click", std::nullopt, {}},
      {"1", "21", "x=1", std::nullopt, {}},
      {"1", "22", "x=1", std::nullopt, {}},
      {"1", "3", "x=1", std::nullopt, {}},
      {"1", "ActionAll", "alarm=3", std::nullopt, {}}, // alarms are off in Vantrel
      {"1", "AckAll", "", std::nullopt, {}},
      {"1", "1abc", "x", std::nullopt, {}},
  };
  create();
  sent();
  for (const ControlCase &c : cases) {
    // Set on every round, so that a row without a child text also removes the answer the row
    // before it left.
    host.answers["TG '1' '11' 'text'"] = c.childText;
    debug_capture capture; // the mismatch case writes its diagnostic here
    host.controlEvent(c.panel, c.id, c.event);
    EXPECT_EQ(sent(), c.expected) << "panel " << c.panel << " control " << c.id << " event " << c.event;
  }
}

TEST_F(VantrelTest, CopyOfAnotherPropertyWritesTheDiagnosticAndClears) {
  create();
  sent();
  // The answer names another property than the one asked for, so its 9 must not reach control 22.
  host.answers["TG '1' '11' 'text'"] = "value=9";
  debug_capture capture;
  host.controlEvent("1", "2", "click");
  EXPECT_EQ(capture.text(), "textGet: value returned \"value\" was not the value requested \"text\" (value "
                            "returned was \"value=9\" from control \"11\", on panel \"1\")");
  EXPECT_EQ(sent(), (V{"TG '1' '11' 'text'", "TP 'text=' '1' '22'"}));
}

TEST_F(VantrelTest, NumberedEventsAnswerEt) {
  create();
  sent();
  for (int id : {5, 1, 0, -7})
    host.numberedEvent(id);
  EXPECT_EQ(sent(), (V{"ET 5", "ET 1", "ET 0", "ET -7"}));
}

TEST_F(VantrelTest, ProtocolTypesOutsideTheHandlersAnswerNull) {
  create();
  sent();
  int token = 0;
  for (int type : {0, 1, 5, 6, 7, 8, -1})
    EXPECT_EQ(host.raw(type == 5 ? nullptr : &token, type), nullptr) << type;
  EXPECT_TRUE(sent().empty());
}

TEST_F(VantrelTest, SignatureIsInTheLibrary) {
  // The built library carries the helper's signature text in its data.
  std::FILE *f = std::fopen(VANTREL_LIBRARY, "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  char chunk[65536];
  // Collects the whole file before searching, because a signature that straddles two chunks would
  // be missed in either.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    bytes.append(chunk, n);
  std::fclose(f);
  const size_t at = bytes.find("VORN_SIG name=vorn_script_helper,type=LIB,version=");
  ASSERT_NE(at, std::string::npos);
  // Searches from the signature's start, so an earlier ",author=" elsewhere in the file does not
  // count.
  EXPECT_NE(bytes.find(",author=", at), std::string::npos);
}

} // namespace
} // namespace vorn_test
