#include "script_message.h"

#include <cstdlib>
#include <cstring>

const char script_message_empty[1] = {'\0'};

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

  // One pass: each separator that ends a field becomes a NUL and the next field starts after it.
  for (size_t i = 0; i < n && subCount < script_message_max_sub; ++i) {
    const char c = buffer[i];
    if (c != '.' && c != '=')
      continue;
    if (command == script_message_empty)
      command = buffer;
    buffer[i] = '\0';
    if (c == '=') {
      hasValue = true;
      value = buffer + i + 1;
      break;
    }
    sub[subCount++] = buffer + i + 1;
  }
  if (command == script_message_empty)
    command = buffer;
}

script_message::~script_message() { std::free(buffer); }
