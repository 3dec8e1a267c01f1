// Fuzz target: any bytes as a panel layout file. A layout that is read holds no NUL byte, its ids and
// names follow the naming rules, and written back line by line (as `show` prints it) it reads back
// as the same controls.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "panel/layout_file.h"
#include "panel/naming.h"

namespace {

using vorn_fuzz::check;
using vorn_host::control;

bool holdsNul(const std::string &s) { return s.find('\0') != std::string::npos; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::vector<control> controls;
  std::string error;
  if (!vorn_host::parseLayout(text, "f.ui", controls, error)) {
    check(error.rfind("f.ui:", 0) == 0, "an error does not name its file and line");
    return 0;
  }
  std::string shown;
  for (const control &c : controls) {
    check(vorn_host::validControlId(c.id), "an invalid control id was read");
    for (const auto &p : c.properties) {
      check(vorn_host::validPropertyName(p.first), "an invalid property name was read");
      check(!holdsNul(p.second), "a value holds a NUL byte");
    }
    shown += vorn_host::layoutLine(c) + "\n";
  }
  std::vector<control> back;
  if (!vorn_host::parseLayout(shown, "shown.ui", back, error))
    vorn_fuzz::fail("a layout written back does not read: " + error);
  check(back.size() == controls.size(), "a layout written back has another number of controls");
  for (std::size_t i = 0; i < controls.size(); ++i) {
    check(back[i].id == controls[i].id, "a control written back has another id");
    check(back[i].properties == controls[i].properties, "a control written back has other properties");
  }
  return 0;
}
