// Writes the bytes from which FuzzedDataProvider reads back the given values, call for call: numbers
// are taken from the end of the input (most significant byte first), strings from its start.
#ifndef VORN_FUZZ_PROVIDER_ENCODER_H
#define VORN_FUZZ_PROVIDER_ENCODER_H

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace vorn_fuzz {

class provider_encoder {
public:
  // What ConsumeIntegralInRange<T>(min, max) returns as `value` (min <= value <= max).
  template <typename T> void inRange(T min, T max, T value) {
    static_assert(std::is_integral<T>::value && sizeof(T) <= sizeof(std::uint64_t), "an integral type");
    const std::uint64_t range = static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
    const std::uint64_t offset = static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(min);
    std::size_t bytes = 0;
    while (bytes < sizeof(T) && (range >> (8 * bytes)) > 0)
      ++bytes;
    for (std::size_t i = bytes; i > 0; --i)
      back_ += static_cast<char>((offset >> (8 * (i - 1))) & 0xff);
  }
  template <typename T> void integral(T value) {
    inRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value);
  }
  void boolean(bool value) { integral<std::uint8_t>(value ? 1 : 0); }

  // What ConsumeRandomLengthString(longest) returns as `text`; `text` must not be longer.
  void string(const std::string &text, std::size_t longest) {
    for (char c : text)
      front_ += c == '\\' ? std::string("\\\\") : std::string(1, c);
    if (text.size() < longest)
      front_ += "\\;"; // a backslash before anything else ends the string
  }

  // The input: the strings in order, then the numbers in the reverse of their order.
  std::string bytes() const { return front_ + std::string(back_.rbegin(), back_.rend()); }

private:
  std::string front_, back_;
};

} // namespace vorn_fuzz

#endif
