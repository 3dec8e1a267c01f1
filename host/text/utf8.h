// UTF-8, the one decoder and encoder of the host's text formats: well-formed only (no overlong forms,
// surrogates or code points past U+10FFFF).
#ifndef VORN_HOST_UTF8_H
#define VORN_HOST_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn_host {

// The character at `at` of `s` into `cp`; returns its length in bytes, 0 when malformed there (cut
// short, a stray continuation byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t decodeUtf8(std::string_view s, std::size_t at, char32_t &cp);

// Appends `cp` (at most U+10FFFF) to `out` as UTF-8.
void appendUtf8(std::string &out, char32_t cp);

} // namespace vorn_host

#endif
