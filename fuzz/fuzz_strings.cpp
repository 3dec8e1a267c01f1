// Fuzz target: the string services against a plain std::string model of the choices their headers
// state (vorn_string.h, vorn_stringlist.h). The input is a program of operations on a small pool of
// strings, each mirrored on the model and compared after every step.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "strings_input.h"
#include "vorn_string.h"
#include "vorn_stringlist.h"

namespace {

using namespace vorn_fuzz;

// The length is compared first, so memcmp reads no further than both texts reach. It compares
// bytes rather than C strings because a list may be joined with a NUL, which then lies inside the
// text.
bool same(const vorn_string &s, const std::string &m) {
  return s.length() == m.size() && std::memcmp(s.data(), m.data(), m.size()) == 0 &&
         s.data()[m.size()] == '\0' && static_cast<const char *>(s) == s.data();
}

// A whole decimal text with an optional sign, inside int's range.
bool modelToInt(const std::string &t, int &out) {
  // `i` is the index of the first digit; an empty text or a lone sign leaves none and is refused.
  std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (i == t.size())
    return false;
  for (std::size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9')
      return false;
  // Leading zeros go, but the last digit stays, so "000" becomes "0" and the length test below
  // counts significant digits only.
  while (i + 1 < t.size() && t[i] == '0')
    ++i;
  // INT_MAX has ten digits, so a longer number cannot fit, and stopping here keeps std::stoll from
  // throwing on a huge one.
  if (t.size() - i > 10)
    return false;
  long long v = std::stoll(t.substr(i));
  // The sign is applied in long long before the range test: "-2147483648" passes as INT_MIN, while
  // "2147483648" is refused.
  if (t[0] == '-')
    v = -v;
  if (v < INT_MIN || v > INT_MAX)
    return false;
  out = static_cast<int>(v);
  return true;
}

std::string modelNumber(int value, char fill, unsigned width, int base) {
  if (base < 2 || base > 36)
    base = 10;
  // Widened before negating, since -INT_MIN does not fit in an int.
  long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  std::string digits;
  // The body runs once even for zero, which gives "0" rather than no digits.
  do {
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % base]);
    magnitude /= base;
  } while (magnitude != 0);
  if (value < 0)
    digits.insert(digits.begin(), '-');
  // Padding goes in front of the sign: -5 with fill '0' and width 4 gives "00-5". The width is a
  // minimum, so a longer number is not cut, and a NUL fill counts as a space.
  if (digits.size() < width)
    digits.insert(0, width - digits.size(), fill ? fill : ' ');
  return digits;
}

// Every occurrence of the lowest-numbered placeholder still present becomes `value`; none when the
// result would be longer than `limit`.
std::optional<std::string> modelArg(const std::string &t, const std::string &value, std::size_t limit) {
  char lowest = 0;
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == '%' && t[i + 1] >= '0' && t[i + 1] <= '9' && (lowest == 0 || t[i + 1] < lowest))
      lowest = t[i + 1];
  if (lowest == 0)
    return t;
  // A placeholder has one digit, so "%10" is "%1" followed by a plain '0'.
  const std::string placeholder{'%', lowest};
  std::string out;
  std::size_t from = 0;
  // The search moves through `t`, not `out`, so placeholders inside `value` are not filled in the
  // same call: "%1%2" with the value "%2" gives "%2%2".
  for (std::size_t at; (at = t.find(placeholder, from)) != std::string::npos; from = at + 2) {
    out += t.substr(from, at - from) + value;
    if (out.size() > limit)
      return std::nullopt;
  }
  return out + t.substr(from);
}

std::vector<std::string> modelItems(const std::string &t, char separator) {
  std::vector<std::string> items;
  // An empty text has no items, whereas a text of one separator has two empty ones.
  if (t.empty())
    return items;
  std::size_t from = 0;
  for (std::size_t at; (at = t.find(separator, from)) != std::string::npos; from = at + 1)
    items.push_back(t.substr(from, at - from));
  items.push_back(t.substr(from));
  return items;
}

std::string modelJoin(const std::vector<std::string> &items, char separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i ? std::string(1, separator) : std::string()) + items[i];
  return out;
}

// `i` keeps step with the iterator: the check in the loop catches an item too many before the
// model is indexed, and the one after it catches an iteration that ends early.
void checkList(vorn_stringlist &list, const std::vector<std::string> &items, char separator) {
  check(list.count() == items.size(), "list count differs from the model");
  std::size_t i = 0;
  for (vorn_stringlistIterator it = list.begin(); it != list.end(); ++it, ++i)
    check(i < items.size() && same(*it, items[i]), "list item differs from the model");
  check(i == items.size(), "iteration does not visit every item");
  check(same(list.toString(separator), modelJoin(items, separator)), "toString differs from the model");
}

// Appending a string to itself doubles it: the program stops growing a string past this size.
const std::size_t longest = 1u << 12;

// Texts a fuzz input can name in few bytes, or spell out; always NUL-free as a host's texts are.
std::string consumeText(FuzzedDataProvider &in) {
  if (in.ConsumeBool())
    return text_words[in.ConsumeIntegralInRange<std::size_t>(0, std::size(text_words) - 1)];
  std::string t = in.ConsumeRandomLengthString(longest_spelt_text);
  if (in.ConsumeIntegralInRange(0, lengthened_one_in - 1) == 0)
    t.append(in.ConsumeIntegralInRange<std::size_t>(60, 300), 'w'); // past the inline capacity
  // Cut at the first NUL, because the random bytes may hold one and the model must see the same
  // text as the c_str() given to the string.
  return std::string(t.c_str());
}

} // namespace

// An operation whose operands are unsuitable leaves the switch before changing either side, so
// pool and model stay paired slot by slot.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  vorn_string pool[pool_size];
  std::string model[pool_size];
  auto pick = [&in] { return in.ConsumeIntegralInRange<std::size_t>(0, pool_size - 1); };

  while (in.remaining_bytes() > 0) {
    // The three slots may coincide, which is how operations on a string and itself are reached.
    const std::size_t a = pick(), b = pick(), c = pick();
    switch (in.ConsumeIntegralInRange<int>(0, last_operation)) {
    case op_set: {
      const std::string t = consumeText(in);
      pool[a] = t.c_str();
      model[a] = t;
      break;
    }
    case op_assign_append: // assignment and appending, the string itself included
      if (model[c].size() + model[b].size() > longest)
        break;
      // Both sides follow the same order because slots may coincide: with c == a and "ab" in slot
      // b, slot a becomes "ab" and then "abab".
      pool[a] = pool[b];
      model[a] = model[b];
      pool[c] += pool[a];
      model[c] += model[a];
      break;
    case op_concat: {
      const std::string t = consumeText(in);
      // Taking the longer of the two possible right operands bounds all three forms before one is
      // chosen.
      if (model[b].size() + std::max(model[c].size(), t.size()) > longest)
        break;
      switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0:
        pool[a] = pool[b] + pool[c];
        model[a] = model[b] + model[c];
        break;
      case 1:
        pool[a] = pool[b] + t.c_str();
        model[a] = model[b] + t;
        break;
      default:
        pool[a] = t.c_str() + pool[b];
        model[a] = t + model[b];
      }
      break;
    }
    case op_number: {
      const int value = in.ConsumeIntegral<int>();
      check(same(vorn_string(value, 0, 0, 10), std::to_string(value)), "the decimal text of a number");
      const char fill = in.ConsumeIntegral<char>();
      const unsigned width = in.ConsumeIntegralInRange<unsigned>(0, 80);
      // The range runs past 2..36 at both ends to reach the fallback to base 10.
      const int base = in.ConsumeIntegralInRange(-1, 40);
      pool[a] = vorn_string(value, fill, width, base);
      model[a] = modelNumber(value, fill, width, base);
      break;
    }
    case op_split: { // split, also into the string being split
      const char separator = in.ConsumeBool() ? '=' : in.ConsumeIntegral<char>();
      if (b == c)
        break; // left and right must be two strings
      // A copy, because b or c may be a: with "k=v" and b == a, slot a becomes "k", yet c must
      // still get "v".
      const std::string whole = model[a];
      const std::size_t at = whole.find(separator);
      const int found = pool[a].split(separator, pool[b], pool[c]);
      check(found == (at != std::string::npos ? 1 : 0), "split's result");
      model[b] = at == std::string::npos ? whole : whole.substr(0, at);
      model[c] = at == std::string::npos ? std::string() : whole.substr(at + 1);
      break;
    }
    case op_arg: { // arg, its own text as argument included
      // The model goes first, since its size decides whether the real string is filled at all.
      const std::optional<std::string> filled = modelArg(model[a], model[b], longest);
      if (!filled)
        break;
      model[a] = *filled;
      pool[a] = pool[a].arg(pool[b]);
      break;
    }
    case op_to_int: {
      int expected = 0;
      const bool converts = modelToInt(model[a], expected);
      check(pool[a].toInt() == (converts ? expected : 0), "toInt");
      check(static_cast<int>(pool[a]) == pool[a].toInt(), "conversion to int");
      // Half the draws compare with the expected number itself, as a random int would rarely
      // match. For "abc" that number is 0: toInt() gives 0, but == 0 must still be false.
      const int number = in.ConsumeBool() ? expected : in.ConsumeIntegral<int>();
      check((pool[a] == number) == (converts && number == expected), "== against an int");
      break;
    }
    case op_compare: {
      const std::string t = consumeText(in);
      check((pool[a] == t.c_str()) == (model[a] == t), "== against a text");
      check((t.c_str() == pool[a]) == (model[a] == t), "text == string");
      check((pool[a] != pool[b]) == (model[a] != model[b]), "!= between strings");
      check((pool[a] == pool[b]) == (model[a] == model[b]), "== between strings");
      break;
    }
    case op_list: { // a list from a text, extended, copied and joined
      const char separator = in.ConsumeBool() ? ',' : in.ConsumeIntegral<char>();
      const char joiner = in.ConsumeBool() ? '\n' : in.ConsumeIntegral<char>();
      std::vector<std::string> items = modelItems(model[a], separator);
      vorn_stringlist list(pool[a], separator);
      checkList(list, items, joiner);
      const int more = in.ConsumeIntegralInRange(0, 3);
      for (int i = 0; i < more; ++i) {
        list << pool[b];
        items.push_back(model[b]);
      }
      // Copied before the list grows again, so the checks below show that an append to the
      // original does not reach the copy.
      vorn_stringlist copy(list);
      list << pool[c];
      checkList(copy, items, joiner);
      items.push_back(model[c]);
      checkList(list, items, joiner);
      // This happens when slot a is empty and `more` is 0, leaving only the item from slot c.
      if (items.size() == 1)
        check(same(list.toString(joiner), items[0]), "a one-item list yields its item");
      break;
    }
    case op_move: { // move leaves the source empty
      vorn_string moved(static_cast<vorn_string &&>(pool[a]));
      check(same(moved, model[a]) && pool[a].length() == 0, "move construction");
      pool[b] = static_cast<vorn_string &&>(moved);
      model[b] = model[a];
      // When a == b the text went out to `moved` and back into the same slot, so that slot is not
      // empty.
      if (a != b)
        model[a].clear();
      break;
    }
    default: { // op_prefix: the first bytes of a text
      const std::string t = consumeText(in);
      // The count may be 0 or the whole length but not more, so the constructor is not asked for
      // bytes past the text.
      const unsigned n = in.ConsumeIntegralInRange<unsigned>(0, static_cast<unsigned>(t.size()));
      pool[a] = vorn_string(t.c_str(), n);
      model[a] = t.substr(0, n);
    }
    }
    // Every slot is compared, not just the ones drawn, so a change that leaks into another string
    // shows at the step that caused it.
    for (std::size_t i = 0; i < pool_size; ++i)
      check(same(pool[i], model[i]), "a string differs from its model");
  }
  return 0;
}
