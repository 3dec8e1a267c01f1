// Allocation failures inside the component: every answer still goes back to the host exactly once,
// nothing escapes the boundary, and a creation that fails sends nothing.
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "control_record.h"
#include "message_types.h"
#include "table_host.h"
#include "vorn_client_callback.h"

extern "C" vorn_client_callback *load_vorn_client_script(vorn_client_callback *host, const char *path);

namespace {

// Allocations counted down while armed; the one that reaches zero fails. The host's own work is
// never failed: injection pauses while the host handles a message.
long countdown = -1;
int paused = 0;

void *allocate(std::size_t size) {
  if (paused == 0 && countdown >= 0 && countdown-- == 0)
    throw std::bad_alloc();
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &t) noexcept { return operator new(size, t); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
// Called when a constructor run by a nothrow new throws.
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace vorn_test {
namespace {

class failing_host : public table_host {
public:
  void *callback(void *data, int type) override {
    ++paused;
    void *result = table_host::callback(data, type);
    --paused;
    return result;
  }
};

const std::string longText(200, 'a'); // longer than any inline text: copies allocate

TEST(OutOfMemory, EveryAnswerIsHandedBackOnce) {
  for (long n = 0; n < 40; ++n) {
    failing_host host;
    host.answers["TG '1' '11' 'text'"] = "text=" + longText;
    host.answers["TG '1' '11' 'other'"] = "value=" + longText;
    vorn_client_callback *component = load_vorn_client_script(&host, "");
    ASSERT_NE(component, nullptr);
    host.attach(component);
    script_message parsed("click");
    control_record record{{nullptr, nullptr}, "1", "2", &parsed};
    countdown = n;
    EXPECT_EQ(component->callback(&record, vorn_msg_control), nullptr);
    countdown = -1;
    EXPECT_EQ(host.ledger().outstanding(), 0u) << "failing allocation " << n;
    host.destroy();
    for (const vorn_host::breach &b : host.breaches())
      ADD_FAILURE() << "failing allocation " << n << ": " << b.text;
  }
}

TEST(OutOfMemory, FailedCreationSendsNothingAndAnyCreatedComponentLivesWhole) {
  const std::string path = "/a/directory/long/enough/that/the/panel/command/needs/the/heap/" + longText;
  for (long n = 0; n < 20; ++n) {
    failing_host host;
    countdown = n;
    vorn_client_callback *component = load_vorn_client_script(&host, path.c_str());
    countdown = -1;
    if (component == nullptr) {
      EXPECT_TRUE(host.commands().empty())
          << "failing allocation " << n << ": a component never made says nothing";
      continue;
    }
    host.attach(component);
    host.destroy();
    const auto commands = host.commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "AS") << "failing allocation " << n;
    EXPECT_TRUE(host.breaches().empty()) << "failing allocation " << n;
  }
}

} // namespace
} // namespace vorn_test
