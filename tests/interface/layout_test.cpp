#include "control_record.h"
#include "message_types.h"
#include "vorn_client_callback.h"

#include <cstddef>
#include <new>

#include <gtest/gtest.h>

namespace {

// The headers assert the fixed offsets at compile time; this checks the pointer-size-relative
// layout the host and the component share on whatever target runs the tests.
TEST(Layout, FieldsFollowEachOtherByPointerSize) {
  const size_t p = sizeof(void *);
  EXPECT_EQ(offsetof(script_message, sub), p);
  EXPECT_EQ(offsetof(script_message, value), 33 * p);
  EXPECT_EQ(offsetof(script_message, subCount), 34 * p);
  EXPECT_EQ(offsetof(control_record, panel), 2 * p);
  EXPECT_EQ(offsetof(control_record, id), 3 * p);
  EXPECT_EQ(offsetof(control_record, message), 4 * p);
}

TEST(Layout, MessageTypeNumbers) {
  EXPECT_EQ(vorn_msg_command, 0);
  EXPECT_EQ(vorn_msg_event1, 1);
  EXPECT_EQ(vorn_msg_control, 2);
  EXPECT_EQ(vorn_msg_parent_request, 3);
  EXPECT_EQ(vorn_msg_numbered_event, 4);
  EXPECT_EQ(vorn_msg_release, 5);
  EXPECT_EQ(vorn_msg_event6, 6);
  EXPECT_EQ(vorn_msg_event7, 7);
}

struct Probe : vorn_client_callback {
  explicit Probe(int *deleted) : deleted_(deleted) {}
  ~Probe() override { ++*deleted_; }
  void *callback(void *data, int type) override { return type == 1 ? data : nullptr; }
  int *deleted_;
};

TEST(Layout, DeletionThroughTheInterfaceRunsTheWholeDestructor) {
  int deleted = 0;
  vorn_client_callback *object = new Probe(&deleted);
  int token = 0;
  EXPECT_EQ(object->callback(&token, 1), &token);
  vorn_client_delete(object);
  EXPECT_EQ(deleted, 1);
}

#if defined(_WIN32) && !defined(_MSC_VER)
// Counts the frees that slot 0 asks for; the storage is the test's own, so nothing is really freed.
struct FreeCountingProbe : Probe {
  using Probe::Probe;
  static int frees;
  static void operator delete(void *) { ++frees; }
};
int FreeCountingProbe::frees = 0;

// Slot 0 as MSVC-built hosts call it: the destructor always runs, and bit 0 of the flags frees.
TEST(Layout, ScalarDeletingDestructorFreesOnlyWithFlagBitZero) {
  int deleted = 0;
  alignas(FreeCountingProbe) unsigned char storage[sizeof(FreeCountingProbe)];
  for (unsigned flags : {0u, 1u}) {
    vorn_client_callback *object = new (storage) FreeCountingProbe(&deleted);
    EXPECT_EQ(object->vorn_scalar_deleting_destructor(flags), object);
  }
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(FreeCountingProbe::frees, 1);
}
#endif

} // namespace
