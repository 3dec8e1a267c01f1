#include "text/json_text.h"

namespace vorn_host {

json_object jsonText(std::string_view bytes) {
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
  return json_object(std::move(utf8));
}

json_object jsonTextOrNull(const std::optional<std::string> &bytes) {
  return bytes ? jsonText(*bytes) : json_object(nullptr);
}

std::string jsonDump(const json_object &value) { return value.dump(-1, ' ', true); }

std::string jsonString(std::string_view bytes) { return jsonDump(jsonText(bytes)); }

} // namespace vorn_host
