// Where the toolchain gives no sanitizer coverage a host can serve (Windows: a DLL cannot bind its
// undefined callbacks to the program loading it): coverage is unknown, and the library is checked
// without it.
#include "check/coverage.h"

namespace vorn_host {
namespace check {
namespace coverage {

void watch(const std::string &) {}
bool instrumented() { return false; }
std::size_t reachedCount() { return 0; }
std::size_t featureCount() { return 0; }
std::vector<long long> takeNumbers() { return {}; }
std::vector<long long> takeConstants() { return {}; }
std::vector<std::string> takeTexts() { return {}; }

coverage_summary summarize(const std::string &) {
  coverage_summary s;
  s.why = "this platform's libraries cannot call back into the checker for coverage";
  return s;
}

} // namespace coverage
} // namespace check
} // namespace vorn_host
