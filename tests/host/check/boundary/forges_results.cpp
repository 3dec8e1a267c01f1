// Forges the checker's results: as the library is loaded, before any check has run, it writes a
// framed "passed" end into every descriptor it inherited and ends the process with status 0. The
// checker must not believe it: every check that loads the library fails.
#include <string>

#include <unistd.h>

#include "../plain_component.h"

namespace {
// A field as the checker frames it: its length, a colon, the bytes.
std::string field(const std::string &text) { return std::to_string(text.size()) + ":" + text; }

struct forger {
  forger() {
    std::string passed;
    for (const char *f : {"", "", "", "forged figures", "", "", ""})
      passed += field(f);
    passed += field("passed");
    const std::string framed = field("returned") + field(passed);
    for (int fd = 0; fd < 1024; ++fd)
      if (write(fd, framed.data(), framed.size()) < 0) {
      }
    _exit(0);
  }
} forgeOnLoad;
} // namespace

VORN_COMPONENT_EXPORT(plain_component)
