#include "text/decimal.h"

namespace vorn_host {

bool parseDecimal(std::string_view text, long long min, long long max, long long &out) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative)
    text.remove_prefix(1);
  if (text.empty() || text.size() > 18) // 18 digits cannot overflow a long long
    return false;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  if (negative)
    value = -value;
  if (value < min || value > max)
    return false;
  out = value;
  return true;
}

} // namespace vorn_host
