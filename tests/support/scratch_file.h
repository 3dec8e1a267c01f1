// A file name in the test framework's temporary folder that no other running process uses: the same
// test program runs in several builds and valgrind shards at once, and under a fixed name one process
// rewrote a layout while another was reading it.
#ifndef VORN_TEST_SCRATCH_FILE_H
#define VORN_TEST_SCRATCH_FILE_H

#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#define VORN_TEST_PROCESS_ID _getpid
#else
#include <unistd.h>
#define VORN_TEST_PROCESS_ID getpid
#endif

namespace vorn_test {

inline std::string scratchFile(const std::string &name) {
  return ::testing::TempDir() + "vorn-" + std::to_string(static_cast<long>(VORN_TEST_PROCESS_ID())) + "-" +
         name;
}

} // namespace vorn_test

#undef VORN_TEST_PROCESS_ID
#endif
