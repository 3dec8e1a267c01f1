// vorn_stringlist: an ordered list of vorn_string items, and its iterator.
//
// The first item is held inside the list, so the one-item lists that replies are built from cost
// no allocation beyond their text; further items go to a heap array owned by the list.
// A list built from a text and a separator holds every piece between separators as an item; the
// empty text gives no item. Threads: none.
// Out of memory: nothing throws. An item that is failed (see vorn_string) or could not be stored is
// left out and the list is marked `failed()`; `toString` passes the mark on to its text. Assignment
// never marks: from a failed list, or when a copy cannot be stored, the list stays as it was.
#ifndef VORN_STRINGLIST_H
#define VORN_STRINGLIST_H

#include "vorn_string.h"

class vorn_stringlist;

class vorn_stringlistIterator {
public:
  vorn_stringlistIterator(vorn_stringlist *list, unsigned index) : list_(list), index_(index) {}
  vorn_string &operator*() const;
  bool operator!=(const vorn_stringlistIterator &other) const {
    return index_ != other.index_ || list_ != other.list_;
  }
  vorn_stringlistIterator &operator++() {
    ++index_;
    return *this;
  }

private:
  vorn_stringlist *list_; // not owned; valid while the list is unchanged
  unsigned index_;
};

class vorn_stringlist {
public:
  vorn_stringlist();
  vorn_stringlist(const vorn_string &text, char separator);
  vorn_stringlist(const vorn_stringlist &other);
  vorn_stringlist &operator=(const vorn_stringlist &other);
  virtual ~vorn_stringlist();

  vorn_stringlist &operator<<(const vorn_string &item);
  // The items joined with `separator`; a one-item list yields that item unchanged.
  vorn_string toString(char separator) const;
  unsigned count() const { return count_; }
  // True when an item was left out: it was failed, or could not be stored.
  bool failed() const { return failed_; }
  vorn_string &at(unsigned index) { return index == 0 ? first_ : rest_[index - 1]; }
  const vorn_string &at(unsigned index) const { return index == 0 ? first_ : rest_[index - 1]; }

  vorn_stringlistIterator begin() { return vorn_stringlistIterator(this, 0); }
  vorn_stringlistIterator end() { return vorn_stringlistIterator(this, count_); }

private:
  void clear();
  bool grow(); // room for one more item in rest_; false (and failed) when out of memory

  vorn_string first_;     // item 0, when count_ > 0
  vorn_string *rest_;     // items 1 onwards: a malloc block of restCapacity_ strings, or null
  unsigned restCapacity_; // strings rest_ has room for
  unsigned count_;
  bool failed_; // an item was left out
};

inline vorn_string &vorn_stringlistIterator::operator*() const { return list_->at(index_); }

#endif
