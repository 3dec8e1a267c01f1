/*
 * Converts between the component's bytes and the page's UTF-8, so that what bytesToUtf8() writes,
 * utf8ToBytes() turns back into the same bytes unless one is a NUL.
 */
#include "serve/text8.h"

namespace vorn_host {

std::string bytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // The top two bits go in the lead byte, the low six in the next: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

bool utf8ToBytes(std::string_view text, std::string &bytes, std::string &error) {
  bytes.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0) {
      error = "the text holds a NUL, which cannot cross to the component";
      return false;
    }
    if (b < 0x80) {
      bytes += text[i];
      continue;
    }
    // Two-byte sequences C2..C3 carry U+0080..U+00FF; any other lead byte is above U+00FF or malformed.
    if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      // The reverse: C3 A9 gives 0xC0 | 0x29 = 0xE9. The extra ++i steps over the second byte.
      bytes += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      ++i;
      continue;
    }
    error = b >= 0xC4 && b <= 0xF4 ? "the text holds a character above U+00FF; texts are 8-bit"
                                   : "the text is not valid UTF-8";
    // `bytes` still holds what was converted before the bad character; use it only on true.
    return false;
  }
  return true;
}

} // namespace vorn_host
