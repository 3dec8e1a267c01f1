// JSON for the host's tools, written through nlohmann-json. A component's texts are 8-bit, not
// UTF-8: each byte is taken as the character of its own number, and everything is written as ASCII,
// so bytes above 0x7f appear as \u00xx and any byte string gives valid JSON.
#ifndef VORN_HOST_JSON_TEXT_H
#define VORN_HOST_JSON_TEXT_H

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vorn_host {

// A JSON object that keeps its members in the order they are added.
using json_object = nlohmann::ordered_json;

// An 8-bit text as a JSON string value; null for no text.
json_object jsonText(std::string_view bytes);
// The same as UTF-8: every byte as the character of its number (U+0000 to U+00FF).
std::string utf8Text(std::string_view bytes);
// The inverse, for texts read from JSON: UTF-8 `text` back to bytes. False, with the reason in
// `error`, for malformed UTF-8, a character above U+00FF (no byte stands for it) or a NUL (texts
// cross the component boundary NUL-terminated).
bool bytesFromUtf8(std::string_view text, std::string &bytes, std::string &error);
json_object jsonTextOrNull(const std::optional<std::string> &bytes);

// `value` in one line, ASCII only.
std::string jsonDump(const json_object &value);

// An 8-bit text as a JSON string literal, quotes included, for JSON assembled by hand.
std::string jsonString(std::string_view bytes);

} // namespace vorn_host

#endif
