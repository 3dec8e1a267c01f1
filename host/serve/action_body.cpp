/*
 * Scans the text once, counting open brackets without recursion, so the check itself uses constant
 * stack however deep the body is.
 */
#include "serve/action_body.h"

namespace vorn_host {

bool nestingWithin(std::string_view body, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (inString) {
      if (c == '\\')
        ++i; // the escaped character is text
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With limit 2, "[[1]]" passes and "[[[" stops at the third bracket.
      if (++depth > limit)
        return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

} // namespace vorn_host
