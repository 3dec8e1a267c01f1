#include "vorn_stringlist.h"

#include <cstdlib>
#include <cstring>
#include <new>

vorn_stringlist::vorn_stringlist() : rest_(nullptr), restCapacity_(0), count_(0), failed_(false) {}

vorn_stringlist::vorn_stringlist(const vorn_string &text, char separator) : vorn_stringlist() {
  failed_ = text.failed();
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

vorn_stringlist::vorn_stringlist(const vorn_stringlist &other) : vorn_stringlist() {
  for (unsigned i = 0; i < other.count_; ++i)
    *this << other.at(i);
  failed_ = failed_ || other.failed_;
}

vorn_stringlist &vorn_stringlist::operator=(const vorn_stringlist &other) {
  // Copied whole first: from a failed list, or when a copy fails, the list stays as it was.
  if (this == &other)
    return *this;
  vorn_stringlist copy(other);
  if (copy.failed_)
    return *this;
  // The copy's items become ours and ours its, to be released with it; moves allocate nothing.
  vorn_string mine;
  mine.take(first_);
  first_.take(copy.first_);
  copy.first_.take(mine);
  vorn_string *const rest = rest_;
  const unsigned restCapacity = restCapacity_, count = count_;
  rest_ = copy.rest_;
  restCapacity_ = copy.restCapacity_;
  count_ = copy.count_;
  failed_ = false;
  copy.rest_ = rest;
  copy.restCapacity_ = restCapacity;
  copy.count_ = count;
  return *this;
}

vorn_stringlist::~vorn_stringlist() { clear(); }

void vorn_stringlist::clear() {
  for (unsigned i = 1; i < count_; ++i)
    rest_[i - 1].~vorn_string();
  std::free(rest_);
  rest_ = nullptr;
  restCapacity_ = 0;
  count_ = 0;
  first_ = "";
  failed_ = false;
}

bool vorn_stringlist::grow() {
  if (count_ - 1 < restCapacity_)
    return true;
  const unsigned capacity = restCapacity_ == 0 ? 4 : restCapacity_ * 2;
  void *block = std::malloc(sizeof(vorn_string) * capacity);
  if (block == nullptr) {
    failed_ = true;
    return false;
  }
  // The items move into the new block; a move of a string allocates nothing.
  vorn_string *moved = static_cast<vorn_string *>(block);
  for (unsigned i = 0; i + 1 < count_; ++i) {
    new (&moved[i]) vorn_string(static_cast<vorn_string &&>(rest_[i]));
    rest_[i].~vorn_string();
  }
  std::free(rest_);
  rest_ = moved;
  restCapacity_ = capacity;
  return true;
}

vorn_stringlist &vorn_stringlist::operator<<(const vorn_string &item) {
  // An item that is failed, or cannot be copied, is left out and marks the list.
  if (item.failed()) {
    failed_ = true;
    return *this;
  }
  if (count_ == 0) {
    if (!first_.assign(item.data(), item.length())) {
      failed_ = true;
      return *this;
    }
  } else {
    if (!grow())
      return *this;
    vorn_string *added = new (&rest_[count_ - 1]) vorn_string(item);
    if (added->failed()) {
      added->~vorn_string();
      failed_ = true;
      return *this;
    }
  }
  ++count_;
  return *this;
}

vorn_string vorn_stringlist::toString(char separator) const {
  if (count_ == 0)
    return failed_ ? vorn_string::incomplete() : vorn_string();
  vorn_string joined(first_);
  for (unsigned i = 1; i < count_; ++i) {
    joined.append(&separator, 1);
    joined += rest_[i - 1];
  }
  if (failed_ && !joined.failed())
    joined += vorn_string::incomplete();
  return joined;
}
