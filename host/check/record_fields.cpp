/*
 * Packs texts behind their length and reads them back one at a time, so a field may itself contain
 * colons: "a:b" becomes "3:a:b".
 */
#include "check/record_fields.h"

namespace vorn_host {
namespace check {

void putField(std::string &out, const std::string &field) {
  out += std::to_string(field.size());
  out += ':';
  out += field;
}

bool takeField(const std::string &in, std::size_t &at, std::string &field) {
  const std::size_t colon = in.find(':', at);
  if (colon == std::string::npos || colon == at || colon - at > 12)
    return false;
  std::size_t length = 0;
  for (std::size_t i = at; i < colon; ++i) {
    if (in[i] < '0' || in[i] > '9')
      return false;
    length = length * 10 + static_cast<std::size_t>(in[i] - '0');
  }
  // The length is compared on its own first so that a huge one cannot wrap the sum after it. On
  // failure `at` and `field` keep their values.
  if (length > in.size() || colon + 1 + length > in.size())
    return false;
  field = in.substr(colon + 1, length);
  at = colon + 1 + length;
  return true;
}

} // namespace check
} // namespace vorn_host
