// action_body: what a page action's body must be before it is parsed: JSON no deeper than a bound,
// so that no body can exhaust the stack of a recursive reader or writer of it.
#ifndef VORN_HOST_SERVE_ACTION_BODY_H
#define VORN_HOST_SERVE_ACTION_BODY_H

#include <string_view>

namespace vorn_host {

// True when no array or object in the JSON text `body` lies more than `limit` levels deep (brackets
// inside strings are text, not nesting). Says nothing of whether `body` is valid JSON.
bool nestingWithin(std::string_view body, int limit);

} // namespace vorn_host

#endif
