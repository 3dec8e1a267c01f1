// vorn_string: the text type every component holds its texts in.
//
// A NUL-terminated 8-bit byte string. Texts up to `inline_capacity` bytes live inside the object,
// so ids, property names, command texts and short replies cost no heap allocation; longer texts
// take one heap block, owned by the string.
//
// Choices this implementation makes where callers leave them open:
// - construction from a null text gives the empty string;
// - `==` and `!=` compare bytes, case-sensitive;
// - conversion to int and `toInt()`: the value of a whole decimal text with an optional sign; any
//   other text (the empty one, "1abc", " 1", a value outside int's range) gives 0; `== int` is true
//   only for a text that converts, to that number;
// - `split` cuts at the first separator: left is the text before it, right everything after it
//   (later separators included); without a separator left is the whole text and right is empty;
// - `arg` replaces every occurrence of the lowest-numbered placeholder (% and a digit) still present;
//   with none left it returns the text unchanged.
//
// Out of memory: nothing throws. An operation that makes a text (construction, `+=`, `+`, `arg`,
// `toString`) and cannot store it whole marks its result `failed()`, and a text made from a failed one
// is failed too; callers test the mark before a text leaves the component. Assignment never marks:
// from a failed string, or when the copy cannot be stored, it leaves the target as it was, so a value
// a component keeps is always whole. `split` that cannot store both parts leaves them as they were.
// A text longer than `max_length`, or an append whose total would pass it, is refused the same way
// as an allocation that fails: lengths never wrap. Heap blocks come from malloc, never from `new`,
// so no path needs the exception machinery (which itself needs memory on some targets).
//
// Threads: none; a string is used by one thread at a time.
#ifndef VORN_STRING_H
#define VORN_STRING_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Copies `n` bytes that do not overlap their destination. Texts of up to 16 bytes (ids, names,
// the pieces of command texts) take two loads and two stores of one width, all within both ranges,
// instead of a library call.
inline void vorn_copy_bytes(char *to, const char *from, unsigned n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

class vorn_string {
public:
  enum : unsigned {
    inline_capacity = 63,
    max_length = 0xfffffffeu // the longest text: its length and NUL still fit in `unsigned`
  };

  // The constructors, destructor and appending that every command text is built from are inline:
  // a short text then costs a few stores, no call.
  vorn_string() : data_(inline_), size_(0), capacity_(inline_capacity), failed_(false) { inline_[0] = '\0'; }
  vorn_string(const char *text) : vorn_string() { // copied; null gives the empty string
    if (text != nullptr)
      append(text, measure(text));
  }
  vorn_string(const char *text, unsigned length); // the first `length` bytes of `text`
  // The number's text in `base` (2 to 36, else 10), right-aligned in `width` with `fill` (a space
  // when `fill` is 0). Components call it as (value, 0, 0, 10): the plain decimal text.
  vorn_string(int value, char fill, unsigned width, int base) : vorn_string() {
    if (base == 10 && width == 0)
      setDecimal(value);
    else
      setNumber(value, fill, width, base);
  }
  vorn_string(const vorn_string &other);
  vorn_string(vorn_string &&other) noexcept : vorn_string() { take(other); }
  virtual ~vorn_string() {
    if (!isInline())
      std::free(data_);
  }
  // An empty string marked failed: what an operation yields when it ran out of memory.
  static vorn_string incomplete() {
    vorn_string s;
    s.failed_ = true;
    return s;
  }

  vorn_string &operator=(const char *text);
  vorn_string &operator=(const vorn_string &other);
  vorn_string &operator=(vorn_string &&other) noexcept;
  vorn_string &operator+=(const vorn_string &other) {
    failed_ |= other.failed_;
    return append(other.data_, other.size_);
  }
  vorn_string &operator+=(const char *text) { // null appends nothing
    return text != nullptr ? append(text, measure(text)) : *this;
  }
  // Appends the first `length` bytes of `text`, which may lie inside this string. A total past
  // `max_length` is refused (the string is marked failed).
  vorn_string &append(const char *text, unsigned length) {
    if (length > capacity_ - size_) // size_ <= capacity_: the difference cannot wrap
      return appendGrowing(text, length);
    // Without growth the bytes cannot overlap their destination, which starts at the old end.
    vorn_copy_bytes(data_ + size_, text, length);
    size_ += length;
    data_[size_] = '\0';
    return *this;
  }

  // Inline, so that against a literal the length is known and the compare is a few loads.
  bool operator==(const char *text) const {
    if (text == nullptr)
      return size_ == 0;
    const std::size_t n = std::strlen(text);
    return n == size_ && std::memcmp(data_, text, n) == 0;
  }
  bool operator==(const vorn_string &other) const;
  bool operator==(int number) const {
    int value = 0;
    return toInt(value) && value == number;
  }
  bool operator!=(const char *text) const { return !(*this == text); }
  bool operator!=(const vorn_string &other) const { return !(*this == other); }

  unsigned length() const { return size_; }
  // True when this text, or a text it was made from, could not be stored whole: its contents are
  // incomplete and must not be sent.
  bool failed() const { return failed_; }
  // The NUL-terminated contents, valid while the string is unchanged.
  operator const char *() const { return data_; }
  const char *data() const { return data_; }
  operator int() const { return toInt(); }
  int toInt() const {
    int value = 0;
    return toInt(value) ? value : 0;
  }
  // True when the whole text is a decimal int (optional sign); `out` then holds it. A one-digit text
  // (most panel and control ids) is read here, without a call.
  bool toInt(int &out) const {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(data_[0])) - '0';
    if (size_ == 1 && digit <= 9) {
      out = static_cast<int>(digit);
      return true;
    }
    return toIntLonger(out);
  }

  // Cuts at the first `separator` (see above). Returns 1 when it was found, else 0; -1, leaving
  // `left` and `right` as they were, when this string is failed or a part cannot be stored.
  int split(char separator, vorn_string &left, vorn_string &right) const;
  // A copy with `value` in place of the lowest-numbered placeholder (see above).
  vorn_string arg(const vorn_string &value) const;

private:
  friend class vorn_stringlist; // stores its first item with `assign` (which says whether it could)
                                // and moves items with `take`

  // strlen of `text`, or a length past `max_length` (which every operation refuses) for a longer one.
  static unsigned measure(const char *text) {
    const std::size_t n = std::strlen(text);
    return n <= max_length ? static_cast<unsigned>(n) : max_length + 1u;
  }
  bool toIntLonger(int &out) const; // toInt of any text
  bool reserve(unsigned capacity);  // keeps the contents; false (and failed) when out of memory
  vorn_string &appendGrowing(const char *text, unsigned length);
  void setDecimal(int value);                                     // into an empty inline string
  void setNumber(int value, char fill, unsigned width, int base); // into an empty string
  // Replaces the contents with `length` bytes of `text` (which may lie inside this string) and clears
  // the mark; false, changing nothing, when they cannot be stored.
  bool assign(const char *text, unsigned length);
  void take(vorn_string &other); // moves `other`'s text and mark in; allocates nothing
  bool isInline() const { return data_ == inline_; }

  char *data_;        // inline_ or a malloc block of capacity_ + 1 bytes
  unsigned size_;     // bytes before the NUL
  unsigned capacity_; // bytes that fit before the NUL
  bool failed_;       // an allocation failed: the text is incomplete
  char inline_[inline_capacity + 1];
};

vorn_string operator+(const vorn_string &left, const vorn_string &right);
vorn_string operator+(const vorn_string &left, const char *right);
vorn_string operator+(const char *left, const vorn_string &right);
// Text on the left compares contents too (never the two pointers).
inline bool operator==(const char *left, const vorn_string &right) { return right == left; }
inline bool operator!=(const char *left, const vorn_string &right) { return right != left; }

#endif
