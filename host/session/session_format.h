// Session lines written from steps: the one writer of session text, beside its parser (session.h).
// Every line it writes is read back by the parser, with the same path, as the same step: texts are
// escaped (control bytes, quotes, backslashes, "${" that begins no name, spaces the parser would
// trim), the path as ${path}; fields no line can give are refused, never written approximately.
#ifndef VORN_HOST_SESSION_FORMAT_H
#define VORN_HOST_SESSION_FORMAT_H

#include <string>
#include <string_view>

#include "session/session.h"

namespace vorn_host {

// `text` as the TEXT field of a session line: what the parser resolves, with `path` as the
// component's directory, to `text` again. Every occurrence of a non-empty `path` is written ${path}.
std::string sessionText(std::string_view text, std::string_view path);

// `step` as one session line into `line`. False, with the reason in `error`, when no line gives that
// step: a panel, control or property name that is not one word of printable bytes (a property name
// holding "="), or an empty `expect sent`.
bool formatStep(const session_step &step, std::string_view path, std::string &line, std::string &error);

// `text` as one comment line ("# " and `text` with its control bytes escaped), so that no byte of it
// can end the comment and begin a step.
std::string sessionComment(std::string_view text);

} // namespace vorn_host

#endif
