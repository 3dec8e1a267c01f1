// The fuzz targets' one way to fail: the reason goes to the sanitizer's report stream (which stays
// open when the fuzzer silences the target's own stderr) and the run aborts, so libFuzzer keeps the
// input as a crash.
#ifndef VORN_FUZZ_CHECK_H
#define VORN_FUZZ_CHECK_H

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorn_fuzz {

[[noreturn]] inline void fail(const std::string &what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  __sanitizer_report_error_summary(what.c_str());
  std::abort();
}

inline void check(bool ok, const char *what) {
  if (!ok)
    fail(what);
}

} // namespace vorn_fuzz

#endif
