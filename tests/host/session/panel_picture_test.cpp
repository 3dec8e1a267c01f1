#include <gtest/gtest.h>

#include "session/panel_picture.h"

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

} // namespace
} // namespace vorn_host
