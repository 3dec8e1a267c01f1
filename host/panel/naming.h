// The naming rules of the panel model. Ids travel in quoted command fields and in comma-separated
// lists, so quotes, commas and spaces are kept out of them.
#ifndef VORN_HOST_NAMING_H
#define VORN_HOST_NAMING_H

#include <string_view>

namespace vorn_host {

// Control ids: letters, digits, '_', '.' and '-'.
bool validControlId(std::string_view id);

// Property names: letters, digits and '_', not starting with a digit, and never "all" (which asks
// for every property).
bool validPropertyName(std::string_view name);

} // namespace vorn_host

#endif
