#include "vorn_string.h"

#include <climits>
#include <cstring>
#include <functional>

vorn_string::vorn_string(const char *text, unsigned length) : vorn_string() {
  if (text != nullptr)
    failed_ = !assign(text, length);
}

void vorn_string::setNumber(int value, char fill, unsigned width, int base) {
  if (base < 2 || base > 36)
    base = 10;
  // The text is written backwards from the end of `text`, then appended once.
  char text[sizeof(int) * CHAR_BIT + 1];
  char *const end = text + sizeof text;
  char *first = end;
  // Work in unsigned so that INT_MIN needs no special case.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  if (base == 10) {
    // The common case, apart: division by a constant is a multiplication, not a divide instruction.
    do {
      *--first = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
  } else {
    do {
      *--first = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<unsigned>(base)];
      magnitude /= static_cast<unsigned>(base);
    } while (magnitude != 0);
  }
  if (value < 0)
    *--first = '-';
  const unsigned used = static_cast<unsigned>(end - first);
  if (width > used) {
    if (!reserve(width))
      return;
    std::memset(data_, fill ? fill : ' ', width - used);
    size_ = width - used;
  }
  append(first, used);
}

void vorn_string::setDecimal(int value) {
  // The plain decimal text, the one every component asks for (ids, levels): counted first, then
  // written straight into the inline buffer ("-2147483648" fits).
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  unsigned digits = 1;
  for (unsigned rest = magnitude; rest >= 10; rest /= 10)
    ++digits;
  size_ = digits + (value < 0 ? 1 : 0);
  inline_[size_] = '\0';
  char *p = inline_ + size_;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0)
    inline_[0] = '-';
}

vorn_string::vorn_string(const vorn_string &other) : vorn_string() {
  failed_ = !assign(other.data_, other.size_) || other.failed_;
}

vorn_string &vorn_string::operator=(const char *text) {
  if (text == nullptr)
    assign("", 0);
  else
    assign(text, measure(text));
  return *this;
}

vorn_string &vorn_string::operator=(const vorn_string &other) {
  if (this != &other && !other.failed_)
    assign(other.data_, other.size_);
  return *this;
}

vorn_string &vorn_string::operator=(vorn_string &&other) noexcept {
  if (this != &other && !other.failed_)
    take(other);
  return *this;
}

void vorn_string::take(vorn_string &other) {
  failed_ = other.failed_;
  other.failed_ = false;
  if (other.isInline()) {
    // Fits here too: inline capacity is the smallest capacity a string can have.
    std::memcpy(data_, other.data_, other.size_ + 1);
    size_ = other.size_;
  } else {
    if (!isInline())
      std::free(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = other.inline_;
    other.capacity_ = inline_capacity;
  }
  other.size_ = 0;
  other.data_[0] = '\0';
}

vorn_string &vorn_string::appendGrowing(const char *text, unsigned length) {
  // `text` may point into this string: keep its offset across the move.
  // std::less orders any two pointers, also ones into unrelated objects.
  const std::less<const char *> before;
  const bool inside = !before(text, data_) && before(text, data_ + size_);
  const unsigned offset = inside ? static_cast<unsigned>(text - data_) : 0;
  if (length > max_length - size_) { // the total would not fit in a length: refused, never wrapped
    failed_ = true;
    return *this;
  }
  if (!reserve(size_ + length))
    return *this;
  if (inside)
    text = data_ + offset;
  std::memcpy(data_ + size_, text, length);
  size_ += length;
  data_[size_] = '\0';
  return *this;
}

bool vorn_string::reserve(unsigned capacity) {
  if (capacity <= capacity_)
    return true;
  // Doubling, bounded by the longest text (`capacity` never exceeds it), so that it cannot wrap.
  unsigned grown = capacity_ <= max_length / 2 ? capacity_ * 2 : static_cast<unsigned>(max_length);
  if (grown < capacity)
    grown = capacity;
  char *block = static_cast<char *>(std::malloc(grown + 1u));
  if (block == nullptr) {
    failed_ = true;
    return false;
  }
  std::memcpy(block, data_, size_ + 1);
  if (!isInline())
    std::free(data_);
  data_ = block;
  capacity_ = grown;
  return true;
}

bool vorn_string::assign(const char *text, unsigned length) {
  if (length > capacity_) {
    if (length > max_length)
      return false;
    char *block = static_cast<char *>(std::malloc(length + 1u));
    if (block == nullptr)
      return false; // the old contents stay, unmarked
    if (!isInline())
      std::free(data_);
    data_ = block;
    capacity_ = length;
  }
  if (length != 0)
    std::memmove(data_, text, length);
  size_ = length;
  data_[size_] = '\0';
  failed_ = false;
  return true;
}

bool vorn_string::operator==(const vorn_string &other) const {
  return size_ == other.size_ && std::memcmp(data_, other.data_, size_) == 0;
}

bool vorn_string::toIntLonger(int &out) const {
  const char *p = data_;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;
  if (*p == '\0')
    return false;
  // The magnitude, bounded by INT_MAX (+1 for a negative value), is accumulated in 64 bits and
  // checked after each digit: the bound times 10 plus 9 fits, so no step can overflow.
  const std::uint64_t limit = negative ? 0u - static_cast<unsigned>(INT_MIN) : static_cast<unsigned>(INT_MAX);
  std::uint64_t magnitude = 0;
  for (; *p != '\0'; ++p) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (digit > 9)
      return false;
    magnitude = magnitude * 10 + digit;
    if (magnitude > limit)
      return false;
  }
  const unsigned value = static_cast<unsigned>(magnitude);
  out = negative ? static_cast<int>(0u - value) : static_cast<int>(value);
  return true;
}

int vorn_string::split(char separator, vorn_string &left, vorn_string &right) const {
  // Both parts are made before either out-argument is written: either may be this string, and a
  // part that cannot be stored leaves them both as they were.
  if (failed_)
    return -1;
  const char *found = static_cast<const char *>(std::memchr(data_, separator, size_));
  if (found == nullptr) {
    vorn_string whole(*this);
    if (whole.failed_)
      return -1;
    right.assign("", 0);
    left.take(whole);
    return 0;
  }
  const unsigned cut = static_cast<unsigned>(found - data_);
  vorn_string before(data_, cut);
  vorn_string after(found + 1, size_ - cut - 1);
  if (before.failed_ || after.failed_)
    return -1;
  left.take(before);
  right.take(after);
  return 1;
}

vorn_string vorn_string::arg(const vorn_string &value) const {
  // Read through locals: the appends below write characters, which the compiler must otherwise
  // assume may change this string's fields.
  const char *const text = data_;
  const unsigned n = size_;
  // The lowest placeholder digit present, and where it first occurs.
  char lowest = 0;
  unsigned first = 0;
  for (unsigned i = 0; i + 1 < n; ++i) {
    if (text[i] != '%')
      continue;
    const char d = text[i + 1];
    if (d >= '0' && d <= '9' && (lowest == 0 || d < lowest)) {
      lowest = d;
      first = i;
    }
  }
  // Every path returns the one object `result`, so it is built in the caller's place, not moved.
  vorn_string result;
  if (lowest == 0) {
    result.failed_ = !result.assign(text, n) || failed_;
    return result;
  }
  result.failed_ = failed_;
  unsigned from = 0;
  for (unsigned i = first; i + 1 < n; ++i) {
    if (text[i] == '%' && text[i + 1] == lowest) {
      result.append(text + from, i - from);
      result += value;
      from = i + 2;
      ++i;
    }
  }
  result.append(text + from, n - from);
  return result;
}

vorn_string operator+(const vorn_string &left, const vorn_string &right) {
  vorn_string result(left);
  result += right;
  return result;
}

vorn_string operator+(const vorn_string &left, const char *right) {
  vorn_string result(left);
  result += right;
  return result;
}

vorn_string operator+(const char *left, const vorn_string &right) {
  vorn_string result(left);
  result += right;
  return result;
}
