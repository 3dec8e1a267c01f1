// The component guard: a fatal signal in a call it guards is caught, on any thread, and named.
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "session/component_guard.h"

namespace vorn_host {
namespace {

TEST(CrashGuard, CatchesAFaultInTheCallAndLetsTheThreadGoOn) {
  component_guard guard(0);
  // As the session runner does around a call into the component: armed only while in it.
  const auto inComponent = [&](const std::function<void()> &call) {
    return guard.catchingCrashes([&] {
      guard.arm({}, {});
      call();
      guard.disarm();
    });
  };
  // A page that may not be read: a bad memory access that no sanitizer reports first.
  void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_EQ(inComponent([&] { (void)*static_cast<volatile char *>(page); }), SIGSEGV);
  EXPECT_EQ(inComponent([] { std::abort(); }), SIGABRT);
  int ran = 0;
  EXPECT_EQ(inComponent([&] { ++ran; }), 0);
  EXPECT_EQ(ran, 1);
  // On a thread of its own, as serve's component thread: it gets a signal stack of its own.
  int caught = 0;
  std::thread([&] { caught = inComponent([&] { (void)*static_cast<volatile char *>(page); }); }).join();
  EXPECT_EQ(caught, SIGSEGV);
  munmap(page, 4096);
  // The name `vorn-host run` gives it too.
  EXPECT_EQ(signalName(SIGSEGV), "SIGSEGV (segmentation fault)");
}

} // namespace
} // namespace vorn_host
