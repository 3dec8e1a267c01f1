// Escapes shared by the host's text formats: the layout file's quoted values, the session file's
// texts and the transcript's display of texts.
#ifndef VORN_HOST_TEXT_ESCAPE_H
#define VORN_HOST_TEXT_ESCAPE_H

#include <optional>
#include <string>
#include <string_view>

namespace vorn_host {

// Resolves \n, \t, \\, \" and \xHH in `text` into `out`. Any other backslash sequence, \x00 (texts
// cross the boundary NUL-terminated) or a backslash at the end is an error: returns false with the
// reason in `error`.
bool unescape(std::string_view text, std::string &out, std::string &error);

// `text` in double quotes with \n, \t, \\, \" and \xHH for other control bytes: the form unescape()
// and the layout file read back.
std::string quote(std::string_view text);

// A text as the transcript shows it: quoted, or null for none.
std::string shown(const std::optional<std::string> &text);

} // namespace vorn_host

#endif
