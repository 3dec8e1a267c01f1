// Allocation failures inside the component, with an allocator that fails every allocation from the
// Nth on: a creation that cannot complete returns null and sends nothing, every answer still goes back
// to the host exactly once, and nothing needs the exception machinery (the component never calls
// `new`; its blocks are malloc's).
//
// The component's code is linked in. Its malloc calls reach the failing allocator through the
// linker's --wrap on ELF targets and through the program's own import slots on Windows, where the
// C runtime's malloc, calloc and realloc of everything linked in (the C++ runtime's too) fail alike.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "control_record.h"
#include "message_types.h"
#include "table_host.h"
#include "vorn_client_export.h"

#if defined(_WIN32)
#include "check/platform/import_table.h"
#endif

namespace {

// While armed, allocations are counted; the one numbered `failFrom` and every later one fail. The
// host's own work is never failed: injection pauses while the host handles a message.
bool armed = false;
long failFrom = 0;
long counted = 0;
int paused = 0;
long newWhileArmed = 0; // calls of the global operator new while armed: the component must make none

bool fails() {
  if (!armed || paused != 0)
    return false;
  return counted++ >= failFrom;
}

void *(*realMalloc)(std::size_t) = nullptr;
void *(*realCalloc)(std::size_t, std::size_t) = nullptr;
void *(*realRealloc)(void *, std::size_t) = nullptr;

void *failingMalloc(std::size_t size) { return fails() ? nullptr : realMalloc(size); }
void *failingCalloc(std::size_t count, std::size_t size) {
  return fails() ? nullptr : realCalloc(count, size);
}
void *failingRealloc(void *block, std::size_t size) { return fails() ? nullptr : realRealloc(block, size); }

} // namespace

#if defined(_WIN32)
namespace {
// Installed before any test runs: the program's malloc, calloc and realloc slots point here.
struct imports_replaced {
  imports_replaced() {
    HMODULE self = GetModuleHandleA(nullptr);
    realMalloc = reinterpret_cast<void *(*)(std::size_t)>(vorn_host::check::replaceImport(
        self, "msvcrt.dll", "malloc", reinterpret_cast<void *>(failingMalloc)));
    realCalloc = reinterpret_cast<void *(*)(std::size_t, std::size_t)>(vorn_host::check::replaceImport(
        self, "msvcrt.dll", "calloc", reinterpret_cast<void *>(failingCalloc)));
    realRealloc = reinterpret_cast<void *(*)(void *, std::size_t)>(vorn_host::check::replaceImport(
        self, "msvcrt.dll", "realloc", reinterpret_cast<void *>(failingRealloc)));
  }
} const replaced;
} // namespace
#else
extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);
void *__real_realloc(void *block, std::size_t size);
void *__wrap_malloc(std::size_t size) {
  realMalloc = __real_malloc;
  return failingMalloc(size);
}
void *__wrap_calloc(std::size_t count, std::size_t size) {
  realCalloc = __real_calloc;
  return failingCalloc(count, size);
}
void *__wrap_realloc(void *block, std::size_t size) {
  realRealloc = __real_realloc;
  return failingRealloc(block, size);
}
}
#endif

// The replacements below pair `new` with malloc and `delete` with free; optimised, GCC sees a block
// from `new` reach free and warns, not knowing they are a pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t size) {
  if (armed && paused == 0)
    ++newWhileArmed;
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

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

void arm(long from) {
  counted = 0;
  failFrom = from;
  newWhileArmed = 0;
  armed = true;
}
long disarm() {
  armed = false;
  return counted;
}

const std::string longText(200, 'a'); // longer than any inline text: copies allocate

// A creation that does not complete returns null and sends nothing; given every allocation it needs,
// it completes and shows the panel. Every N up to the creation's count is tried.
TEST(OutOfMemory, CreationFailingFromAnyAllocationReturnsNullAndSendsNothing) {
  struct creation_case {
    std::string path;
    long atLeast; // allocations a creation needs: the object, and with a long path its copy and the command
  };
  const creation_case cases[] = {
      {"", 1},
      {"/a/directory/long/enough/that/the/panel/command/needs/the/heap/" + longText, 3},
  };
  for (const creation_case &c : cases) {
    long needed = 0;
    {
      failing_host host;
      arm(1L << 30);
      vorn_client_callback *component = load_vorn_client_script(&host, c.path.c_str());
      needed = disarm();
      ASSERT_NE(component, nullptr);
      vorn_client_delete(component);
    }
    EXPECT_GE(needed, c.atLeast) << "path of " << c.path.size() << " bytes";
    std::printf("a creation with a path of %u bytes makes %ld allocations\n", unsigned(c.path.size()),
                needed);
    for (long n = 0; n <= needed; ++n) {
      failing_host host;
      arm(n);
      vorn_client_callback *component = load_vorn_client_script(&host, c.path.c_str());
      disarm();
      EXPECT_EQ(newWhileArmed, 0) << "the component called operator new";
      if (n < needed) {
        EXPECT_EQ(component, nullptr) << "allocations failing from number " << n << " of " << needed;
        EXPECT_TRUE(host.commands().empty()) << "a component never made says nothing (from " << n << ")";
        if (component != nullptr)
          vorn_client_delete(component);
        continue;
      }
      ASSERT_NE(component, nullptr) << "every allocation granted";
      host.attach(vorn_host::component_handle(component));
      host.destroy();
      const std::vector<std::string> expected = {
          "PS '1' '" + (c.path.empty() ? std::string() : c.path + "/") + "p1.vorn_ui'", "AS"};
      EXPECT_EQ(host.commands(), expected);
      EXPECT_TRUE(host.breaches().empty());
    }
  }
}

// Events under exhaustion: whatever fails, every "TG" answer is handed back once, nothing leaks,
// nothing is sent cut short, and the component still ends with "AS".
TEST(OutOfMemory, EveryAnswerIsHandedBackOnce) {
  struct event_case {
    const char *id;
    const char *value;
  };
  const event_case events[] = {{"2", ""}, {"11", "7"}, {"1", ""}};
  for (const event_case &e : events) {
    for (long n = 0; n < 12; ++n) {
      failing_host host;
      host.answers["TG '1' '11' 'text'"] = "text=" + longText;
      vorn_client_callback *component = load_vorn_client_script(&host, "");
      ASSERT_NE(component, nullptr);
      host.attach(vorn_host::component_handle(component));
      const std::string event = std::string("changed=") + e.value + longText.substr(0, 100);
      script_message parsed(event.c_str());
      control_record record{{nullptr, nullptr}, "1", e.id, &parsed};
      arm(n);
      EXPECT_EQ(component->callback(&record, vorn_msg_control), nullptr);
      disarm();
      EXPECT_EQ(newWhileArmed, 0) << "the component called operator new";
      EXPECT_EQ(host.ledger().outstanding(), 0u) << "control " << e.id << ", failing from " << n;
      for (const std::string &command : host.commands())
        EXPECT_TRUE(command.empty() || command.back() == '\'') << "cut short: " << command;
      host.destroy();
      EXPECT_EQ(host.commands().back(), "AS");
      for (const vorn_host::breach &b : host.breaches())
        ADD_FAILURE() << "control " << e.id << ", failing from " << n << ": " << b.text;
    }
  }
}

// A parent request whose reply cannot be built answers null, never a block cut short.
TEST(OutOfMemory, ParentReplyIsWholeOrNull) {
  for (long n = 0; n < 8; ++n) {
    failing_host host;
    vorn_client_callback *component = load_vorn_client_script(&host, "");
    ASSERT_NE(component, nullptr);
    host.attach(vorn_host::component_handle(component));
    const std::string set = "myParam=" + longText;
    component->callback(const_cast<char *>(set.c_str()), vorn_msg_parent_request);
    arm(n);
    void *reply = component->callback(const_cast<char *>("return=myParam"), vorn_msg_parent_request);
    disarm();
    if (reply != nullptr) {
      EXPECT_EQ(std::string(static_cast<const char *>(reply)), "myParam=" + longText) << "failing from " << n;
      component->callback(reply, vorn_msg_release);
    }
    host.destroy();
    EXPECT_TRUE(host.breaches().empty()) << "failing from " << n;
  }
}

} // namespace
} // namespace vorn_test
