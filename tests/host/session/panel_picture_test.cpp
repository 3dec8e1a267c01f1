#include <gtest/gtest.h>

#include "panel/control_kinds.h"
#include "session/panel_picture.h"
#include "text/display_text.h"

namespace vorn_host {
namespace {

control make(std::string id, std::vector<std::pair<std::string, std::string>> properties) {
  return control{std::move(id), std::move(properties)};
}

TEST(PanelPicture, EachKindIsDrawnAsAPersonSeesIt) {
  const struct {
    control c;
    const char *row;
  } cases[] = {
      {make("1", {{"kind", "button"}, {"caption", "Greet the child"}}), "[ Greet the child ]"},
      {make("b", {{"kind", "button"}}), "[ b ]"}, // no caption: the id is its face
      {make("21", {{"kind", "label"}, {"caption", "Last event"}, {"text", "click"}}),
       "Last event: \"click\""},
      {make("22", {{"kind", "label"}, {"text", "a\nb"}}), "\"a\\nb\""}, // escaped, on one row
      {make("f", {{"kind", "field"}, {"caption", "Name"}, {"text", "typed"}}), "Name: [typed_]"},
      {make("11", {{"kind", "child"}, {"text", "Hello"}}), "{child} \"Hello\""},
      {make("alm", {{"kind", "indicator"}, {"caption", "Pump"}, {"alarm", ""}, {"value", "0"}}),
       "( ) Pump: alarm \"\", value 0"},
      {make("alm", {{"kind", "indicator"}, {"caption", "Pump"}, {"alarm", "high"}, {"value", "6"}}),
       "(!) Pump: alarm \"high\", value 6"},
      {make("s", {{"kind", "slider"}, {"caption", "Speed"}, {"value", "3"}}), "<slider> Speed: value=\"3\""},
      {make("n", {{"text", "x"}}), "<no kind> text=\"x\""},
      // Words of one look are drawn alike.
      {make("e", {{"kind", "entry"}, {"caption", "Name"}, {"text", "t"}}), "Name: [t_]"},
      {make("t", {{"kind", "checkbox"}, {"caption", "Enabled"}, {"value", "1"}}), "[x] Enabled"},
      {make("t", {{"kind", "switch"}, {"value", "0"}}), "[ ] t"},
      // UTF-8 as it is, other bytes as Latin-1.
      {make("c", {{"kind", "label"},
                  {"caption", "Setpoint (\xC2\xB0"
                              "C)"},
                  {"text", "caf\xE9"}}),
       "Setpoint (\xC2\xB0"
       "C): \"caf\xC3\xA9\""},
      // Properties a component set beyond the kind's own are shown too.
      {make("1", {{"kind", "button"}, {"caption", "Go"}, {"color", "red"}}), "[ Go ]  color=\"red\""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(controlPicture(c.c), c.row) << c.c.id;
}

TEST(PanelPicture, APanelIsABoxWithTheIdsInAColumn) {
  panel p{"1",
          "p1.vorn_ui",
          {make("1", {{"kind", "button"}, {"caption", "Go"}}),
           make("status", {{"kind", "label"}, {"text", "ready"}})}};
  EXPECT_EQ(panelPicture(p), (std::vector<std::string>{"+-----------------+", "| 1       [ Go ]  |",
                                                       "| status  \"ready\" |", "+-----------------+"}));
  EXPECT_EQ(panelPicture(panel{"2", "p2.vorn_ui", {}}),
            (std::vector<std::string>{"+---------------+", "| (no controls) |", "+---------------+"}));
}

// Every known kind has a look of its own: none is drawn as an unknown kind's box of properties.
TEST(PanelPicture, EveryKnownKindIsDrawnByItsLook) {
  for (const control_kind &k : controlKinds()) {
    const std::string row = controlPicture(make("x", {{"kind", k.name}, {"caption", "C"}}));
    EXPECT_EQ(row.find('<'), std::string::npos) << k.name << ": " << row;
  }
}

// Rows holding UTF-8 line up by columns, not bytes.
TEST(PanelPicture, TheBoxLinesUpByColumns) {
  panel p{"1",
          "p1.vorn_ui",
          {make("sp", {{"kind", "field"},
                       {"caption", "Setpoint (\xC2\xB0"
                                   "C)"},
                       {"text", "20"}}),
           make("\xE9t", {{"kind", "label"}, {"text", "caf\xE9"}})}};
  const std::vector<std::string> lines = panelPicture(p);
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string &line : lines)
    EXPECT_EQ(displayColumns(line), displayColumns(lines.front())) << line;
  // "sp  Setpoint (°C): [20_]" is 24 columns; "ét  "café"" 10, padded with 14.
  EXPECT_EQ(lines[2], "| \xC3\xA9t  \"caf\xC3\xA9\"" + std::string(14, ' ') + " |");
}

} // namespace
} // namespace vorn_host
