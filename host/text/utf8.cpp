/*
 * Converts single characters to and from UTF-8, with malformed input reported as length 0 so that
 * callers can choose how to go on.
 */
#include "text/utf8.h"

namespace vorn_host {

// at must lie inside s, since its byte is read unchecked. cp may be altered even when 0 is
// returned.
std::size_t decodeUtf8(std::string_view s, std::size_t at, char32_t &cp) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t length;
  char32_t least;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, least = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, least = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, least = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (at + length > s.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Catches what the bit patterns let through: E0 80 80 is shaped correctly but decodes to 0,
  // below the least of 0x800.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return length;
}

void appendUtf8(std::string &out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  const std::size_t length = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  char bytes[4];
  // Fills from the back, six bits at a time: U+00E9 gives A9, leaving 3 for the lead byte C3.
  for (std::size_t i = length; i-- > 1; cp >>= 6)
    bytes[i] = static_cast<char>(0x80 | (cp & 0x3F));
  bytes[0] = static_cast<char>(lead[length] | cp);
  out.append(bytes, length);
}

} // namespace vorn_host
