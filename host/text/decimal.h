// Strict decimal numbers in the host's texts: an optional '-' and digits, nothing else.
#ifndef VORN_HOST_DECIMAL_H
#define VORN_HOST_DECIMAL_H

#include <string_view>

namespace vorn_host {

// True when `text` is a decimal number within [min, max]; `out` then holds it.
bool parseDecimal(std::string_view text, long long min, long long max, long long &out);

// True when `text` is digits only, a number no larger than `max`; `out` then holds it.
bool parseUnsignedDecimal(std::string_view text, unsigned long long max, unsigned long long &out);

} // namespace vorn_host

#endif
