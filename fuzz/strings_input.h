// The words of fuzz_strings' input, shared by the target that reads them and by strings_seeds,
// which writes programs in them: the operations, the pool they work on, and the texts an input
// can name in one byte or spell out.
#ifndef VORN_FUZZ_STRINGS_INPUT_H
#define VORN_FUZZ_STRINGS_INPUT_H

#include <cstddef>

namespace vorn_fuzz {

// Each step names three strings of the pool (a, b, c), then one of these operations.
enum string_operation {
  op_set,           // a = a text
  op_assign_append, // a = b, then c += a
  op_concat,        // a = b + c, b + text or text + b
  op_number,        // a = the text of a number, in any base, width and fill
  op_split,         // a split at a separator into b and c
  op_arg,           // a = a.arg(b)
  op_to_int,        // a's number, compared
  op_compare,       // a against a text and against b
  op_list,          // a list from a, extended with b and c, copied and joined
  op_move,          // b = a, moved
  op_prefix,        // a = the first bytes of a text
  last_operation = op_prefix
};
enum { pool_size = 4 };

inline const char *const text_words[] = {
    "",   "%1", "%2=%1", "%1%1%0", "-2147483648", "2147483647", "2147483648",
    "+0", "-",  "a=b=c", "x,y,,z", ",",           "%%1%",       "00000000000000000012"};
const std::size_t longest_spelt_text = 200;
// One in this many spelt texts is lengthened past a string's inline capacity.
const int lengthened_one_in = 16;

} // namespace vorn_fuzz

#endif
