// The directory a component is created with by default, as run, check and serve all take it.
#include <gtest/gtest.h>

#include "link/default_path.h"

namespace vorn_host {
namespace {

TEST(DefaultPath, IsTheLibrarysFolderOrTheCurrentOne) {
  const struct {
    const char *library, *path;
  } cases[] = {
      {"build/default/component/Vantrel.so", "build/default/component"},
      {"/abs/Vantrel.so", "/abs"},
      {"Vantrel.so", "."}, // no folder: the current one, never ""
      {"./Vantrel.so", "."},
  };
  for (const auto &c : cases)
    EXPECT_EQ(defaultComponentPath(c.library), c.path) << c.library;
}

} // namespace
} // namespace vorn_host
