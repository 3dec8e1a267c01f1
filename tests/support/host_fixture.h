// A test with a table host: after every test a component still attached is deleted, which must send
// exactly "AS", and every ownership rule must have held throughout.
#ifndef VORN_TESTS_HOST_FIXTURE_H
#define VORN_TESTS_HOST_FIXTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table_host.h"

namespace vorn_test {

class HostFixture : public ::testing::Test {
protected:
  table_host host;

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
      EXPECT_EQ(host.commands(), std::vector<std::string>{"AS"});
    }
    for (const vorn_host::breach &b : host.breaches())
      ADD_FAILURE() << "ownership rule broken: " << b.text;
  }
};

} // namespace vorn_test

#endif
