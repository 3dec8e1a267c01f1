// Vantrel as the host sees it: loaded from the built library, created with a table host.
#ifndef VORN_TESTS_VANTREL_FIXTURE_H
#define VORN_TESTS_VANTREL_FIXTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component_library.h"
#include "control_record.h"
#include "message_types.h"
#include "table_host.h"

namespace vorn_test {

// The library, loaded once for the test program.
inline vorn_host::component_library &vantrelLibrary() {
  static vorn_host::component_library library;
  if (!library.isOpen() && !library.open(VANTREL_LIBRARY))
    ADD_FAILURE() << library.error();
  return library;
}

class VantrelTest : public ::testing::Test {
protected:
  table_host host;

  void create(const char *path = "") {
    vorn_client_callback *component = vantrelLibrary().create(&host, path);
    ASSERT_NE(component, nullptr);
    host.attach(component);
  }
  std::vector<std::string> sent() {
    std::vector<std::string> out = host.commands();
    host.clearTranscript();
    return out;
  }
  void TearDown() override {
    if (host.component() != nullptr) {
      host.clearTranscript();
      host.destroy();
      EXPECT_EQ(host.commands(), std::vector<std::string>{"AS"});
    }
    for (const std::string &b : host.breaches())
      ADD_FAILURE() << "ownership rule broken: " << b;
  }
};

} // namespace vorn_test

#endif
