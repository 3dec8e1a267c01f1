// A parsed command text: command, up to 32 dotted parts, then "=" and a value.
//
// The layout is shared with the host (which builds one for every control event) and is fixed for
// 4-byte pointers: 148 bytes, offsets asserted below. On 64-bit targets it is the natural layout of
// the same fields.
//
// Ownership: the record owns `buffer` alone (one allocation, freed by the destructor). Every text
// field points into `buffer` or at the one shared empty text `script_message_empty`, never at null,
// and is valid as long as the record. Records are never copied.
#ifndef VORN_SCRIPT_MESSAGE_H
#define VORN_SCRIPT_MESSAGE_H

#include <stddef.h>
#include <stdint.h>

enum { script_message_max_sub = 32 };

// The shared empty text every unfilled field points at; compared by address while parsing.
extern const char script_message_empty[1];

struct script_message {
  const char *command;                     // text before the first "." or "=", or the whole text
  const char *sub[script_message_max_sub]; // the dotted parts, in order
  const char *value;                       // text after the first "="
  int32_t subCount;                        // entries of `sub` filled, 0 to 32
  bool hasValue;                           // an "=" was found
  char *buffer;                            // the record's own NUL-separated copy of the text, or null

  // Parses `text` (may be null; copied, not kept). When the copy cannot be allocated the record is
  // left all empty, as for a null text.
  explicit script_message(const char *text);
  ~script_message();
  script_message(const script_message &) = delete;
  script_message &operator=(const script_message &) = delete;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(script_message) == 148, "script_message is 148 bytes with 4-byte pointers");
static_assert(offsetof(script_message, sub) == 4, "sub at 4");
static_assert(offsetof(script_message, value) == 132, "value at 132");
static_assert(offsetof(script_message, subCount) == 136, "subCount at 136");
static_assert(offsetof(script_message, hasValue) == 140, "hasValue at 140");
static_assert(offsetof(script_message, buffer) == 144, "buffer at 144");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(script_message) == 288, "natural layout with 8-byte pointers");
static_assert(offsetof(script_message, value) == 264, "value at 264");
static_assert(offsetof(script_message, subCount) == 272, "subCount at 272");
static_assert(offsetof(script_message, buffer) == 280, "buffer at 280");
#endif

#endif
