// The guarded pages texts are lent in: a block is writable while lent, a retired one is unreadable
// and named by its rule at least through the next few hundred retirements, and no block is handed out
// over one still lent or retired too recently, whatever the mix of sizes and of blocks held long.
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "check/platform/guarded_pages.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vorn_host {
namespace check {
namespace {

struct lent {
  unsigned char *start;
  std::size_t bytes;
};

bool overlaps(const lent &a, const lent &b) {
  return a.start < b.start + b.bytes && b.start < a.start + a.bytes;
}

TEST(GuardedPages, NoBlockIsHandedOutOverOneLentOrRetiredInTheLastRetirements) {
  static const char rule[] = "the test's rule";
  const std::size_t recentKept = 256; // the retirements a retired block outlives unreadable
  std::deque<lent> recent;            // the blocks retired last, newest at the back
  std::vector<lent> held;             // blocks kept lent through the whole run
  struct later {
    lent block;
    unsigned due; // the lend after which it is retired
  };
  std::vector<later> pending; // blocks retired long after they were lent, out of order
  auto retire = [&](const lent &block) {
    retireGuarded(block.start, rule);
    recent.push_back(block);
    if (recent.size() > recentKept)
      recent.pop_front();
  };
  for (unsigned i = 0; i < 4000; ++i) {
    // Mostly one page; every seventh spans two. Every 50th is held to the end, every 13th for 900
    // to 1100 more lends (so that it is retired about when the lends come round to it again), the
    // rest retired at once.
    const std::size_t bytes = i % 7 == 3 ? 6000 : 10 + i % 2000;
    auto *start = static_cast<unsigned char *>(guardedBlock(bytes));
    ASSERT_NE(start, nullptr) << i;
    const lent block{start, bytes};
    for (const lent &r : recent)
      ASSERT_FALSE(overlaps(block, r))
          << "block " << i << " over one of the last " << recent.size() << " retired";
    for (const lent &h : held)
      ASSERT_FALSE(overlaps(block, h)) << "block " << i << " over one still lent";
    for (const later &p : pending)
      ASSERT_FALSE(overlaps(block, p.block)) << "block " << i << " over one still lent";
    std::memset(start, static_cast<int>(i & 0xff), bytes); // writable, every byte
    if (i % 50 == 0)
      held.push_back(block);
    else if (i % 13 == 0)
      pending.push_back({block, i + 900 + (i * 37) % 200});
    else
      retire(block);
    for (std::size_t k = 0; k < pending.size();)
      if (pending[k].due <= i) {
        retire(pending[k].block);
        pending[k] = pending.back();
        pending.pop_back();
      } else {
        ++k;
      }
  }
  for (const lent &r : recent) {
    EXPECT_EQ(retiredRule(r.start), rule);
    EXPECT_EQ(retiredRule(r.start + r.bytes - 1), rule);
  }
  for (std::size_t k = 0; k < held.size(); ++k) {
    const unsigned char expected = static_cast<unsigned char>((k * 50) & 0xff);
    EXPECT_EQ(retiredRule(held[k].start), nullptr);
    EXPECT_EQ(held[k].start[0], expected) << "held block " << k << " was written over";
    EXPECT_EQ(held[k].start[held[k].bytes - 1], expected) << "held block " << k << " was written over";
    retireGuarded(held[k].start, rule);
  }
#ifndef _WIN32
  // A read of a block retired last ends the process (a signal, or a sanitizer's report and exit).
  for (const lent &r : {recent.front(), recent.back()}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      volatile unsigned char c = r.start[0];
      (void)c;
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the retired block was read";
  }
#endif
}

} // namespace
} // namespace check
} // namespace vorn_host
