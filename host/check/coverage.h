// What the component's own code tells the checker when it is built for checking (sanitizer
// coverage: g++'s -fsanitize-coverage=trace-pc,trace-cmp or clang's trace-pc-guard,trace-cmp): which
// of its code a play reached, and the operands of its comparisons. This program defines the
// __sanitizer_cov_* callbacks (exported, so that the library's undefined references bind to them)
// and, on ELF, the byte and string comparisons a component calls (memcmp, strcmp, strncmp, bcmp), whose
// operands it keeps when the caller lies in the component's library. A library built without them is
// checked all the same; its coverage is then unknown.
#ifndef VORN_HOST_CHECK_COVERAGE_H
#define VORN_HOST_CHECK_COVERAGE_H

#include <cstddef>
#include <string>
#include <vector>

namespace vorn_host {
namespace check {

// What was reached of the component's own code, for the report.
struct coverage_summary {
  bool instrumented = false;
  std::size_t sites = 0;   // instrumented places in the library (0: not known)
  std::size_t reached = 0; // of them, reached
  std::size_t functions = 0, functionsReached = 0;
  std::vector<std::string> neverReached; // functions with instrumented code none of which ran
  std::string why;                       // why coverage is unknown, when it is

  // "reached 83% of its code (120 of 145 places), 11 of 12 functions; never reached: f" or
  // "coverage unknown: ...".
  std::string describe() const;
  std::string serialize() const;
  bool deserialize(const std::string &text, std::size_t &at);
};

namespace coverage {

// Starts watching the component library just loaded from `file`: its address range (comparisons
// called from it are kept) and whether it is instrumented (known once its code has run).
void watch(const std::string &file);
// Whether any instrumented code of the library has run.
bool instrumented();
// Distinct places reached so far.
std::size_t reachedCount();
// Distinct comparison features so far: a comparison's place with how far apart its operands were
// (a counter nearing its limit gives a new one at each step, as libFuzzer's value profile does).
std::size_t featureCount();
// The numbers and texts the component compared against since the last call (each once).
std::vector<long long> takeNumbers();
// The constants its code compared against (case labels included) since the last call: the numbers
// it tests for.
std::vector<long long> takeConstants();
std::vector<std::string> takeTexts();
// The summary of what was reached so far, with the functions never reached (symbolized from the
// library's file).
coverage_summary summarize(const std::string &file);

} // namespace coverage

} // namespace check
} // namespace vorn_host

#endif
