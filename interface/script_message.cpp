#include "script_message.h"

#include <cstdlib>
#include <cstring>

const char script_message_empty[1] = {'\0'};

namespace {
// The first "." or "=" at or after `p`, or the copy's terminating NUL. Fields are mostly a few
// bytes, which a byte loop finds sooner than the set-up of strcspn; strcspn takes the long ones. The
// loop stops at the NUL, so `p` never passes the end of the copy.
const char *nextSeparator(const char *p) {
  for (int i = 0; i < 16; ++i, ++p)
    if (*p == '.' || *p == '=' || *p == '\0')
      return p;
  return p + std::strcspn(p, ".=");
}
} // namespace

script_message::script_message(const char *text)
    : command(script_message_empty), value(script_message_empty), subCount(0), hasValue(false),
      buffer(nullptr) {
  for (const char *&part : sub)
    part = script_message_empty;
  if (text == nullptr || *text == '\0')
    return;

  const size_t n = std::strlen(text);
  buffer = static_cast<char *>(std::malloc(n + 1));
  if (buffer == nullptr)
    return;
  std::memcpy(buffer, text, n + 1);

  // One pass over the copy: each separator is found (the copy holds no NUL before its end, so the
  // search stops there at the latest) and the next field starts after it. The command is the text
  // before the first separator, or the whole text.
  command = buffer;
  const char *const end = buffer + n;
  for (const char *p = nextSeparator(buffer); p != end && subCount < script_message_max_sub;
       p = nextSeparator(p + 1)) {
    if (*p == '=') {
      hasValue = true;
      value = p + 1;
      break;
    }
    sub[subCount++] = p + 1;
  }
  // Each separator that ends a field becomes a NUL. Done after the scan, which then never reads a
  // byte just written (a store the wide loads of strcspn cannot take from the store buffer).
  for (int32_t i = 0; i < subCount; ++i)
    buffer[sub[i] - 1 - buffer] = '\0';
  if (hasValue)
    buffer[value - 1 - buffer] = '\0';
}

script_message::~script_message() { std::free(buffer); }
