// Vantrel as the host sees it: loaded from the built library, created with a table host.
#ifndef VORN_TESTS_VANTREL_FIXTURE_H
#define VORN_TESTS_VANTREL_FIXTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control_record.h"
#include "host_fixture.h"
#include "link/component_library.h"
#include "message_types.h"

namespace vorn_test {

// The library, loaded once for the test program.
inline vorn_host::component_library &vantrelLibrary() {
  static vorn_host::component_library library;
  if (!library.isOpen() && !library.open(VANTREL_LIBRARY))
    ADD_FAILURE() << library.error();
  return library;
}

class VantrelTest : public HostFixture {
protected:
  void create(const char *path = "") {
    vorn_host::component_handle component = vantrelLibrary().create(&host, path);
    ASSERT_NE(component, nullptr);
    host.attach(std::move(component));
  }
};

} // namespace vorn_test

#endif
