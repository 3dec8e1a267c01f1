// A recording component on a table host; after every test the host's ownership rules must hold and
// "AS" must be the last message, sent once.
#ifndef VORN_TESTS_HELPER_FIXTURE_H
#define VORN_TESTS_HELPER_FIXTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "message_types.h"
#include "recording_component.h"
#include "table_host.h"

namespace vorn_test {

class HelperTest : public ::testing::Test {
protected:
  table_host host;
  recording_component *component = nullptr;

  void create(const char *path = "", bool alarms = false) {
    component = new recording_component(&host, path, alarms);
    host.attach(component);
  }
  // The commands sent since the last call, then forgets them.
  std::vector<std::string> sent() {
    std::vector<std::string> out = host.commands();
    host.clearTranscript();
    return out;
  }
  void TearDown() override {
    if (host.component() != nullptr) {
      host.clearTranscript();
      host.destroy();
      ASSERT_FALSE(host.transcript().empty());
      EXPECT_EQ(host.transcript().back().data, std::optional<std::string>("AS"));
    }
    for (const std::string &b : host.breaches())
      ADD_FAILURE() << "ownership rule broken: " << b;
  }
};

} // namespace vorn_test

#endif
