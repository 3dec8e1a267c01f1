// Session file lines written from what a person did on the page, in the form the session parser
// reads back to the same step (docs/sessions.md).
#ifndef VORN_HOST_SERVE_SESSION_TEXT_H
#define VORN_HOST_SERVE_SESSION_TEXT_H

#include <string>
#include <string_view>

namespace vorn_host {

// `text` as the TEXT field of a session line, into `out`: control bytes, quotes and backslashes
// escaped as quote() does, a leading or trailing space as \x20, and every occurrence of `path` (when
// not empty) as ${path}; the session parser resolves it to `text` again with that path. False when
// the text holds "${" elsewhere: in a session file that always begins a name, so no line gives it.
bool sessionText(std::string_view text, std::string_view path, std::string &out);

} // namespace vorn_host

#endif
