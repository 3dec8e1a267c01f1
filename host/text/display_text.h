// How the host's tools show a component's 8-bit texts to a person: as UTF-8 when the bytes are valid
// UTF-8, each byte as its Latin-1 character otherwise. Only what is shown changes; the bytes a
// component sends or receives are never converted by this.
#ifndef VORN_HOST_DISPLAY_TEXT_H
#define VORN_HOST_DISPLAY_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn_host {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8(std::string_view bytes);

// `bytes` as UTF-8 for display: unchanged when valid UTF-8, else each byte as U+0000..U+00FF.
std::string displayText(std::string_view bytes);

// The columns a terminal gives the UTF-8 text `shown`: combining marks and zero-width characters take
// none, wide East Asian characters and emoji two, every other character one.
std::size_t displayColumns(std::string_view shown);

// A text a person typed (UTF-8) back to the bytes a component receives, the inverse of displayText for
// the text `shownFrom` the person edited: when `shownFrom` was shown as UTF-8 and holds a byte above
// 0x7f, the UTF-8 bytes themselves, so that what was not edited keeps its bytes; otherwise one byte a
// character, as Latin-1 (bytesFromUtf8). False, with the reason in `error`, for malformed UTF-8, a
// NUL (texts cross the component boundary NUL-terminated) or, as Latin-1, a character above U+00FF.
bool bytesFromTyped(std::string_view typed, std::string_view shownFrom, std::string &bytes,
                    std::string &error);

} // namespace vorn_host

#endif
