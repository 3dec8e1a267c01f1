#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "panel/control_kinds.h"
#include "panel/layout_file.h"

namespace vorn_host {
namespace {

std::string readFile(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << file;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ControlKinds, AWordNamesItsKindAndAnyOtherIsOther) {
  EXPECT_EQ(kindNamed("button").look, control_look::button);
  EXPECT_EQ(kindNamed("field").look, control_look::field);
  EXPECT_EQ(kindNamed("entry").look, control_look::field);
  EXPECT_EQ(kindNamed("checkbox").use, control_use::press);
  EXPECT_EQ(kindNamed("child").use, control_use::type);
  EXPECT_EQ(kindNamed("slider").look, control_look::other);
  EXPECT_EQ(kindNamed("").look, control_look::other);
  EXPECT_EQ(kindNamed("Button").look, control_look::other); // kind words are exact
  EXPECT_EQ(kindOf(control{"x", {{"caption", "no kind"}}}).look, control_look::other);
  std::set<std::string> words;
  for (const control_kind &k : controlKinds())
    EXPECT_TRUE(words.insert(k.name).second) << "listed twice: " << k.name;
}

// The layout guide lists every kind, with its look and its event, as the host knows them.
TEST(ControlKinds, TheLayoutGuideListsEveryKind) {
  const std::string guide = readFile(SOURCE_DIR "/docs/layout-format.md");
  for (const control_kind &k : controlKinds()) {
    const std::string row = std::string("| `") + k.name + "` | " + lookName(k.look) + " |";
    EXPECT_NE(guide.find(row), std::string::npos) << "docs/layout-format.md has no row " << row;
  }
}

// Every kind the project's own layouts and the new-component template write is one the host draws
// and drives, not a box of properties.
TEST(ControlKinds, EveryLayoutWeShipUsesKnownKinds) {
  for (const char *file :
       {"/host/cli/templates/p1.vorn_ui", "/component/p1.vorn_ui", "/examples/alarm_panel/p1.vorn_ui"}) {
    std::vector<control> controls;
    std::string error;
    ASSERT_TRUE(parseLayout(readFile(std::string(SOURCE_DIR) + file), file, controls, error)) << error;
    for (const control &c : controls)
      EXPECT_NE(kindOf(c).look, control_look::other) << file << ": control " << c.id;
  }
}

} // namespace
} // namespace vorn_host
