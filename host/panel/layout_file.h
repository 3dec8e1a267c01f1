// The panel layout file: one control a line with its initial properties (docs/layout-format.md).
//
//   # comment
//   control 11 kind=child text="Hello there"
#ifndef VORN_HOST_LAYOUT_FILE_H
#define VORN_HOST_LAYOUT_FILE_H

#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_model.h"

namespace vorn_host {

// Parses the text of a layout file named `file` (used in messages). On failure returns false with
// "file:line: message" in `error`; `controls` is then unspecified.
bool parseLayout(std::string_view text, const std::string &file, std::vector<control> &controls,
                 std::string &error);

// Reads and parses the file (a regular file within text_file_limit, host/text/file_text.h). A file
// that cannot be read gives "file: cannot read: reason". Never throws.
bool loadLayout(const std::string &file, std::vector<control> &controls, std::string &error);

// `c` as a layout line, as parseLayout reads it back.
std::string layoutLine(const control &c);

} // namespace vorn_host

#endif
