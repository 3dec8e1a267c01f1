/*
 * Checks ids and property names character by character against ASCII ranges, so the locale has no
 * say in the result.
 */
#include "panel/naming.h"

namespace vorn_host {

namespace {
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

bool validControlId(std::string_view id) {
  if (id.empty())
    return false;
  for (char c : id)
    if (!isLetter(c) && !isDigit(c) && c != '.' && c != '-')
      return false;
  return true;
}

bool validPropertyName(std::string_view name) {
  // Emptiness is tested first because front() on an empty view is undefined. Underscore counts as
  // a letter, so "_x" passes and "1x" does not.
  if (name.empty() || !isLetter(name.front()) || name == "all")
    return false;
  for (char c : name)
    if (!isLetter(c) && !isDigit(c))
      return false;
  return true;
}

} // namespace vorn_host
