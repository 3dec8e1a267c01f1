#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "panel/layout_file.h"
#include "scratch_file.h"
#include "text/file_text.h"

namespace vorn_host {
namespace {

std::string scratch(const char *name) { return vorn_test::scratchFile(name); }

TEST(FileText, ReadsARegularFileWithinTheLimit) {
  const std::string file = scratch("file_text_test.txt");
  std::ofstream(file, std::ios::binary) << "12345678";
  std::string text, reason;
  EXPECT_TRUE(readFileText(file, text, reason, 8)) << reason;
  EXPECT_EQ(text, "12345678");
  EXPECT_FALSE(readFileText(file, text, reason, 7));
  EXPECT_EQ(reason, "it is larger than 7 bytes, the most a file read here may hold");
  EXPECT_EQ(text, "");
  std::remove(file.c_str());
}

#ifndef _WIN32
// What is not a regular file, or is too large, is refused at once: nothing waits, nothing is read.
TEST(FileText, RefusesWhatIsNotARegularFileOfAFewMegabytes) {
  const std::string fifo = scratch("file_text_test.fifo"), sparse = scratch("file_text_test.sparse");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(sparse, std::ios::binary).put('x');
  std::filesystem::resize_file(sparse, 50ull << 30); // 50 GiB of holes
  const struct {
    std::string file, reason;
  } cases[] = {
      {"/dev/zero", "it is not a regular file (a character device)"},
      {"/dev/null", "it is not a regular file (a character device)"},
      {fifo, "it is not a regular file (a FIFO)"},
      {sparse, "it is larger than 16 MiB, the most a file read here may hold"},
      {".", "it is a directory"},
  };
  for (const auto &c : cases) {
    std::string text = "old", reason;
    EXPECT_FALSE(readFileText(c.file, text, reason)) << c.file;
    EXPECT_EQ(reason, c.reason) << c.file;
    EXPECT_EQ(text, "") << c.file;
  }
  // A layout the component names in its PS is read the same way, and the refusal is its error.
  for (const auto &c : cases) {
    std::vector<control> controls;
    std::string error;
    EXPECT_FALSE(loadLayout(c.file, controls, error));
    EXPECT_EQ(error, c.file + ": cannot read: " + c.reason);
  }
  std::remove(fifo.c_str());
  std::remove(sparse.c_str());
}

// Standard input has no size to ask: it is read up to the limit and refused beyond it.
TEST(FileText, StandardInputIsReadWithinTheLimit) {
  ASSERT_NE(std::freopen("/dev/zero", "r", stdin), nullptr);
  std::string text, reason;
  EXPECT_FALSE(readStandardInput(text, reason, 1000));
  EXPECT_EQ(reason, "it is larger than 1000 bytes, the most a file read here may hold");
  EXPECT_EQ(text, "");
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  EXPECT_TRUE(readStandardInput(text, reason, 1000)) << reason;
  EXPECT_EQ(text, "");
}
#endif

} // namespace
} // namespace vorn_host
