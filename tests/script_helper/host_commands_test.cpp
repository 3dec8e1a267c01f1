/*
 * Drives the helper's command methods against a host that answers from a table keyed by the exact
 * command text, then compares what was sent byte for byte. A changed quote or space therefore
 * breaks the table lookup as well as the comparison. Tests on the fixture call create() first,
 * since the component pointer is null until then. A non-null answer has to be handed back, which
 * the ledger and the transcript show; diagnostics bypass the host and are read through
 * debug_capture.
 */
#include "debug_capture.h"
#include "helper_fixture.h"

namespace vorn_test {
namespace {

using V = std::vector<std::string>;

// A slash is added whenever the path is not empty and is not merged with one already there, so
// "/opt/panels/" gives two. The third quoted field is sent only when the extra text is not empty.
TEST(HelperPanelShow, JoinsPathAndAppendsExtra) {
  const struct {
    const char *path, *extra, *text;
  } cases[] = {
      {"", "", "PS '1' 'p1.vorn_ui'"},
      {"/opt/panels", "", "PS '1' '/opt/panels/p1.vorn_ui'"},
      {"/opt/panels/", "", "PS '1' '/opt/panels//p1.vorn_ui'"},
      {"D", "E", "PS '1' 'D/p1.vorn_ui' 'E'"},
      {"", "E x", "PS '1' 'p1.vorn_ui' 'E x'"},
  };
  for (const auto &c : cases) {
    table_host host;
    // Lives on the stack and is not attached to the host; declared after it, so it is destroyed
    // while the host still exists.
    recording_component shown(&host, c.path);
    EXPECT_FALSE(shown.panelShow("1", "p1.vorn_ui", c.extra)) << "null answer: refused";
    // The expected command doubles as the table key, so from here on the same call finds an answer
    // and returns true.
    host.answers[c.text] = "ok";
    EXPECT_TRUE(shown.panelShow("1", "p1.vorn_ui", c.extra));
    // The refused call was sent too, hence two entries. The closing "AS" is absent because the
    // component is still alive.
    EXPECT_EQ(host.commands(), (V{c.text, c.text})) << c.path;
    EXPECT_TRUE(host.breaches().empty());
  }
}

TEST_F(HelperTest, TextPutAndSendEtTexts) {
  create();
  component->textPut("text", "Hello from Parent", "1", "11");
  component->textPut("text", "it's", "1", "21"); // quotes go out unescaped
  // Empty arguments keep their quotes and the equals sign, so the host still gets three fields.
  component->textPut("", "", "", "");
  component->sendEt(5);
  component->sendEt(-12);
  EXPECT_EQ(sent(), (V{"TP 'text=Hello from Parent' '1' '11'", "TP 'text=it's' '1' '21'", "TP '=' '' ''",
                       "ET 5", "ET -12"}));
}

TEST_F(HelperTest, TextGetHandsEachAnswerBackBeforeReturning) {
  create();
  // The command names the panel, then the control, then the property, while textGet takes the
  // property first.
  host.answers["TG '1' '11' 'text'"] = "text=abc";
  vorn_string out;
  component->textGet("text", "1", "11", out);
  EXPECT_EQ(out, "abc");
  const auto &t = host.transcript();
  ASSERT_EQ(t.size(), 2u) << "the command, then the hand-back, nothing else";
  EXPECT_EQ(t[1].type, vorn_msg_release);
  EXPECT_EQ(host.ledger().issued(), 1u);
  EXPECT_EQ(host.ledger().outstanding(), 0u);
}

// For one property the answer is cut at its first '=' and the name before it must match exactly:
// "text=a=b" gives "a=b", but "Text=abc" gives an empty result and a diagnostic. "all" returns the
// answer uncut. A null answer is silent, an empty one is not.
TEST_F(HelperTest, TextGetResults) {
  create();
  const struct {
    const char *param;
    std::optional<std::string> answer;
    const char *out;
    bool diagnostic;
  } cases[] = {
      {"text", std::string("text=abc"), "abc", false},
      {"text", std::string("text=a=b"), "a=b", false},
      {"text", std::string("text="), "", false},
      {"text", std::nullopt, "", false},
      {"all", std::string("text=abc\nvalue=3\n"), "text=abc\nvalue=3\n", false},
      {"text", std::string("value=3"), "", true},
      {"text", std::string("Text=abc"), "", true},
      {"text", std::string("noequals"), "", true},
      {"text", std::string(""), "", true},
  };
  for (const auto &c : cases) {
    host.answers["TG '1' '11' '" + std::string(c.param) + "'"] = c.answer;
    // Starts with old text to show that every outcome, null and mismatch included, overwrites it.
    vorn_string out("stale");
    debug_capture capture;
    component->textGet(c.param, "1", "11", out);
    EXPECT_EQ(std::string(out), c.out) << c.param << " " << c.answer.value_or("(null)");
    EXPECT_EQ(!capture.text().empty(), c.diagnostic) << c.answer.value_or("(null)");
  }
  // Nine rows less the null one.
  EXPECT_EQ(host.ledger().issued(), 8u) << "every non-null answer was issued, and the ledger saw it back";
}

TEST_F(HelperTest, TextGetMismatchDiagnosticByteForByte) {
  create();
  host.answers["TG '2' '11' 'text'"] = "value=3";
  vorn_string out;
  debug_capture capture;
  component->textGet("text", "2", "11", out);
  EXPECT_EQ(capture.text(),
            "textGet: value returned \"value\" was not the value requested \"text\" (value returned "
            "was \"value=3\" from control \"11\", on panel \"2\")");
}

TEST_F(HelperTest, NullAnswerIsNotHandedBack) {
  create();
  vorn_string out;
  component->textGet("text", "1", "11", out);
  // Neither command has a table entry, so both get a null answer; the list is then empty.
  EXPECT_EQ(component->controlList("1", "alm_").count(), 0u);
  for (const auto &m : host.transcript())
    EXPECT_NE(m.type, vorn_msg_release);
}

TEST_F(HelperTest, ControlListCopiesSplitsAndHandsBack) {
  create();
  host.answers["XI '1' 'alm_'"] = "alm_1,alm_2,alm_3";
  vorn_stringlist ids = component->controlList("1", "alm_");
  // Read after the answer went back to the host, so the items must be copies and not pointers into
  // it.
  ASSERT_EQ(ids.count(), 3u);
  EXPECT_EQ(ids.at(2), "alm_3");
  EXPECT_EQ(host.transcript().back().type, vorn_msg_release);
  // An empty answer gives no items, but unlike a null one it was issued and must be handed back.
  host.answers["XI '1' 'none'"] = "";
  EXPECT_EQ(component->controlList("1", "none").count(), 0u);
  EXPECT_EQ(host.ledger().outstanding(), 0u);
}

TEST_F(HelperTest, ControlListFillsPlaceholdersInTurn) {
  create();
  // "XI '%1' '%2'" becomes "XI '%2' '%2'" after the first fill, and the second fill replaces both.
  component->controlList("%2", "p");
  EXPECT_EQ(sent(), (V{"XI 'p' 'p'"})) << "a panel text holding a placeholder takes the later fill";
}

TEST_F(HelperTest, DebugPrintFillsNinePlaceholdersWithNoLineEnd) {
  create();
  debug_capture capture;
  component->debugPrint("%9%8%7%6%5%4%3%2%1 and %1", "1", "2", "3", "4", "5", "6", "7", "8", "9");
  component->debugPrint("plain");
  EXPECT_EQ(capture.text(), "987654321 and 1plain");
  EXPECT_TRUE(sent().empty()) << "diagnostics never reach the host";
}

// Unlike arg() called in turn, the format is filled in one pass. In "%0%5%0" the digits present
// are 0 and 5, so "a" goes to both %0 and the text "%0" to %5, giving "a%0a".
TEST_F(HelperTest, DebugPrintInsertsArgumentsAsTheyAre) {
  create();
  const struct {
    const char *format, *a1, *a2, *a3, *text;
  } cases[] = {
      {"%1 %2", "%2", "x", "", "%2 x"},     // an argument's placeholder is not filled by the next one
      {"%3|%1", "%1%1", "y", "", "y|%1%1"}, // the lowest digit present takes a1, whatever its number
      {"%0%5%0", "a", "%0", "", "a%0a"},
      {"100%", "z", "", "", "100%"}, // a lone percent sign at the end stays
      {"%%1%", "q", "", "", "%q%"},
  };
  for (const auto &c : cases) {
    debug_capture capture;
    component->debugPrint(c.format, c.a1, c.a2, c.a3);
    EXPECT_EQ(capture.text(), c.text) << c.format;
  }
}

TEST_F(HelperTest, TextGetDiagnosticStaysLinearInTheAnswer) {
  // An answer for another property, made of placeholders: its echo in the diagnostic must not be
  // filled again (filling it in turn gave a text of answer length squared).
  create();
  // 5000 copies of "%3" make a name of 10,000 bytes; echoed twice, it gives a diagnostic of little
  // more than 20,000.
  std::string name;
  for (int i = 0; i < 5000; ++i)
    name += "%3";
  host.answers["TG '1' '11' 'text'"] = name + "=x";
  debug_capture capture;
  vorn_string out("unchanged");
  component->textGet("text", "1", "11", out);
  const std::string written = capture.text();
  EXPECT_EQ(out, "");
  EXPECT_EQ(written, "textGet: value returned \"" + name +
                         "\" was not the value requested \"text\" (value returned was \"" + name +
                         "=x\" from control \"11\", on panel \"1\")");
  // A mismatched answer is handed back as well.
  EXPECT_EQ(host.ledger().outstanding(), 0u);
}

} // namespace
} // namespace vorn_test
