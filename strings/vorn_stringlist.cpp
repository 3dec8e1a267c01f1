#include "vorn_stringlist.h"

#include <cstring>

vorn_stringlist::vorn_stringlist() : count_(0) {}

vorn_stringlist::vorn_stringlist(const vorn_string &text, char separator) : count_(0) {
  if (text.length() == 0)
    return;
  const char *p = text.data();
  const char *end = p + text.length();
  for (;;) {
    const char *cut = static_cast<const char *>(std::memchr(p, separator, static_cast<size_t>(end - p)));
    const char *stop = cut ? cut : end;
    *this << vorn_string(p, static_cast<unsigned>(stop - p));
    if (cut == nullptr)
      break;
    p = cut + 1;
  }
}

vorn_stringlist::~vorn_stringlist() {}

vorn_stringlist &vorn_stringlist::operator<<(const vorn_string &item) {
  if (count_ == 0)
    first_ = item;
  else
    rest_.push_back(item);
  ++count_;
  return *this;
}

vorn_string vorn_stringlist::toString(char separator) const {
  if (count_ == 0)
    return vorn_string();
  vorn_string joined(first_);
  for (const vorn_string &item : rest_) {
    joined.append(&separator, 1);
    joined += item;
  }
  return joined;
}
