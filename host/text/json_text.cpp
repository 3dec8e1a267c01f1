#include "text/json_text.h"

namespace vorn_host {

std::string utf8Text(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

bool bytesFromUtf8(std::string_view text, std::string &bytes, std::string &error) {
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
      bytes += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      ++i;
      continue;
    }
    error = b >= 0xC4 && b <= 0xF4 ? "the text holds a character above U+00FF; texts are 8-bit"
                                   : "the text is not valid UTF-8";
    return false;
  }
  return true;
}

json_object jsonText(std::string_view bytes) { return json_object(utf8Text(bytes)); }

json_object jsonTextOrNull(const std::optional<std::string> &bytes) {
  return bytes ? jsonText(*bytes) : json_object(nullptr);
}

std::string jsonDump(const json_object &value) { return value.dump(-1, ' ', true); }

std::string jsonString(std::string_view bytes) { return jsonDump(jsonText(bytes)); }

} // namespace vorn_host
