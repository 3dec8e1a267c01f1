// A NUL-terminated text of 2^32 + 16 bytes that costs 16 MiB of memory: one 16 MiB block of 'a'
// mapped 256 times in a row, then a page holding 16 more and the NUL. 64-bit Linux only (where a
// text can be that long); elsewhere `text()` is null.
#ifndef VORN_TESTS_TEXT_PAST_THE_LIMIT_H
#define VORN_TESTS_TEXT_PAST_THE_LIMIT_H

#include <cstddef>
#include <cstdint>

#if defined(__linux__) && UINTPTR_MAX > 0xffffffffu
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#define VORN_TESTS_HAVE_TEXT_PAST_THE_LIMIT 1
#endif

namespace vorn_test {

class text_past_the_limit {
public:
  static const std::size_t block = std::size_t(16) << 20;
  static const std::size_t blocks = 256; // 4 GiB
  static const std::size_t tail = 16;
  static const std::size_t length = block * blocks + tail;

#if defined(VORN_TESTS_HAVE_TEXT_PAST_THE_LIMIT)
  text_past_the_limit() {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size_ = block * blocks + page;
    void *region = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    const int fd = memfd_create("text_past_the_limit", 0);
    if (region == MAP_FAILED || fd < 0 || ftruncate(fd, static_cast<off_t>(block)) != 0) {
      if (fd >= 0)
        close(fd);
      if (region != MAP_FAILED)
        munmap(region, size_);
      return;
    }
    char *base = static_cast<char *>(region);
    void *fill = mmap(nullptr, block, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    bool whole = fill != MAP_FAILED;
    if (whole) {
      std::memset(fill, 'a', block);
      munmap(fill, block);
    }
    for (std::size_t i = 0; whole && i < blocks; ++i)
      whole = mmap(base + i * block, block, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
    close(fd);
    char *last = base + blocks * block;
    whole = whole && mmap(last, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                          0) != MAP_FAILED;
    if (!whole) {
      munmap(region, size_);
      return;
    }
    std::memset(last, 'a', tail);
    last[tail] = '\0';
    text_ = base;
  }
  ~text_past_the_limit() {
    if (text_ != nullptr)
      munmap(const_cast<char *>(text_), size_);
  }
#else
  text_past_the_limit() {}
#endif
  text_past_the_limit(const text_past_the_limit &) = delete;
  text_past_the_limit &operator=(const text_past_the_limit &) = delete;

  const char *text() const { return text_; } // null where it cannot be made

private:
  const char *text_ = nullptr;
  std::size_t size_ = 0;
};

} // namespace vorn_test

#endif
