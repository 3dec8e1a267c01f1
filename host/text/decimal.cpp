#include "text/decimal.h"

#include <limits>

namespace vorn_host {

namespace {
// The digits of `text` as a number no larger than `max`.
bool parseDigits(std::string_view text, unsigned long long max, unsigned long long &out) {
  if (text.empty())
    return false;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    const auto digit = static_cast<unsigned long long>(c - '0');
    if (value > (max - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}
} // namespace

bool parseDecimal(std::string_view text, long long min, long long max, long long &out) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative)
    text.remove_prefix(1);
  // The magnitude of the most negative long long is one more than the largest.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
               : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  unsigned long long magnitude = 0;
  if (!parseDigits(text, limit, magnitude))
    return false;
  const long long value =
      negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  if (value < min || value > max)
    return false;
  out = value;
  return true;
}

bool parseUnsignedDecimal(std::string_view text, unsigned long long max, unsigned long long &out) {
  return parseDigits(text, max, out);
}

} // namespace vorn_host
