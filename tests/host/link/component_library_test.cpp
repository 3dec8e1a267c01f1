#include <gtest/gtest.h>

#include "link/component_library.h"

namespace vorn_host {
namespace {

// A missing file, a file that is not a library, a library without the export: one line each, and
// nothing loaded.
TEST(ComponentLibrary, LoadFailuresAreOneClearLine) {
  const struct {
    std::string file;
    std::string mentions;
  } cases[] = {
      {"no/such/Library.so", "no/such/Library.so"},
      {NOT_A_LIBRARY, NOT_A_LIBRARY},
      {NO_EXPORT_LIBRARY,
       std::string(NO_EXPORT_LIBRARY) + ": the library has no export load_vorn_client_script"},
  };
  for (const auto &c : cases) {
    component_library library;
    EXPECT_FALSE(library.open(c.file)) << c.file;
    EXPECT_FALSE(library.isOpen());
    EXPECT_NE(library.error().find(c.mentions), std::string::npos) << library.error();
    EXPECT_EQ(library.error().find('\n'), std::string::npos) << library.error();
    EXPECT_EQ(library.create(nullptr, ""), nullptr);
  }
}

TEST(ComponentLibrary, OpensAComponentAndCreatesIt) {
  component_library library;
  ASSERT_TRUE(library.open(VANTREL_LIBRARY)) << library.error();
  component_handle component = library.create(nullptr, "");
  ASSERT_NE(component, nullptr);
  component.reset();
}

} // namespace
} // namespace vorn_host
