// A recording component on a table host; after every test the host's ownership rules must hold and
// "AS" must be the last message, sent once.
#ifndef VORN_TESTS_HELPER_FIXTURE_H
#define VORN_TESTS_HELPER_FIXTURE_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "message_types.h"
#include "recording_component.h"

namespace vorn_test {

class HelperTest : public HostFixture {
protected:
  recording_component *component = nullptr;

  void create(const char *path = "", bool alarms = false) {
    component = new recording_component(&host, path, alarms);
    host.attach(vorn_host::component_handle(component)); // `component` stays a view of it
  }
};

} // namespace vorn_test

#endif
