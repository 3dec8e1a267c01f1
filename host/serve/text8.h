// Texts cross the component boundary as 8-bit bytes; the page speaks JSON, which is UTF-8. Each byte
// travels as the code point of the same number (U+0000 to U+00FF), so nothing is lost either way.
#ifndef VORN_HOST_SERVE_TEXT8_H
#define VORN_HOST_SERVE_TEXT8_H

#include <string>
#include <string_view>

namespace vorn_host {

// Every byte of `bytes` as the UTF-8 of its code point.
std::string bytesToUtf8(std::string_view bytes);

// The UTF-8 `text` back to bytes. False, with the reason in `error`, for malformed UTF-8, a code point
// above U+00FF (no byte stands for it) or a NUL (texts cross the boundary NUL-terminated).
bool utf8ToBytes(std::string_view text, std::string &bytes, std::string &error);

} // namespace vorn_host

#endif
