// Fuzz target: any byte string parses into a script_message that keeps the record's invariants and
// matches a plain model of the scan.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "script_message.h"

namespace {

using vorn_fuzz::check;

// What the record must hold, worked out on std::string without the record's pointer tricks.
struct expected_fields {
  std::string command;
  std::vector<std::string> sub;
  bool hasValue = false;
  std::string value;
};

expected_fields model(const std::string &text) {
  expected_fields e;
  std::size_t start = 0; // where the field being read began
  std::size_t i = 0;
  int field = -1; // -1: command, else the index in sub
  auto close = [&](std::size_t end) {
    std::string piece = text.substr(start, end - start);
    if (field < 0)
      e.command = piece;
    else
      e.sub[field] = piece;
  };
  for (; i < text.size() && e.sub.size() < script_message_max_sub; ++i) {
    if (text[i] == '.') {
      close(i);
      e.sub.emplace_back();
      field = static_cast<int>(e.sub.size()) - 1;
      start = i + 1;
    } else if (text[i] == '=') {
      close(i);
      e.hasValue = true;
      e.value = text.substr(i + 1);
      return e;
    }
  }
  // The last field runs to the end: after the 32nd dot it keeps every later separator.
  close(text.size());
  return e;
}

// True when `p` points into the record's copy (its terminating NUL included).
bool inBuffer(const script_message &m, const char *p, std::size_t n) {
  return m.buffer != nullptr && p >= m.buffer && p <= m.buffer + n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const std::string text(input.c_str()); // the NUL-terminated text a host would pass
  const std::size_t n = text.size();
  script_message m(text.c_str());

  check(m.subCount >= 0 && m.subCount <= script_message_max_sub, "subCount out of 0..32");
  if (n == 0) {
    check(m.buffer == nullptr, "empty text allocated a buffer");
    check(m.command == script_message_empty && m.value == script_message_empty, "empty text filled a field");
    check(m.subCount == 0 && !m.hasValue, "empty text counted parts or a value");
  } else {
    check(m.buffer != nullptr, "no buffer for a non-empty text");
    check(m.command == m.buffer, "command does not start the buffer");
  }

  // Every field is readable: in the copy or the shared empty text; unfilled parts stay shared.
  const char *fields[script_message_max_sub + 2];
  fields[0] = m.command;
  for (int i = 0; i < script_message_max_sub; ++i) {
    fields[i + 1] = m.sub[i];
    const bool filled = i < m.subCount;
    check(filled ? inBuffer(m, m.sub[i], n) : m.sub[i] == script_message_empty, "sub entry misplaced");
  }
  fields[script_message_max_sub + 1] = m.value;
  for (const char *f : fields)
    check(f != nullptr && (f == script_message_empty || inBuffer(m, f, n)), "field outside buffer");
  check(m.hasValue ? inBuffer(m, m.value, n) : m.value == script_message_empty,
        "value and hasValue disagree");

  // Joining the fields back with the separators the scan overwrote gives the input again.
  if (n != 0) {
    std::string joined(m.buffer, n);
    std::size_t cuts = 0;
    for (int i = 0; i < m.subCount; ++i) {
      const std::size_t at = static_cast<std::size_t>(m.sub[i] - m.buffer);
      check(at >= 1 && joined[at - 1] == '\0', "a part does not follow an overwritten separator");
      joined[at - 1] = '.';
      ++cuts;
    }
    if (m.hasValue) {
      const std::size_t at = static_cast<std::size_t>(m.value - m.buffer);
      check(at >= 1 && joined[at - 1] == '\0', "the value does not follow an overwritten separator");
      joined[at - 1] = '=';
      ++cuts;
    }
    check(joined == text, "joining the fields does not give the input");
    check(m.buffer[n] == '\0', "the copy is not terminated");
    std::size_t nuls = 0;
    for (std::size_t i = 0; i < n; ++i)
      nuls += m.buffer[i] == '\0';
    check(nuls == cuts, "a NUL in the copy that ends no field");
  }

  const expected_fields e = model(text);
  check(e.command == m.command, "command differs from the model");
  check(static_cast<std::size_t>(m.subCount) == e.sub.size(), "subCount differs from the model");
  for (std::size_t i = 0; i < e.sub.size(); ++i)
    check(e.sub[i] == m.sub[i], "a part differs from the model");
  check(e.hasValue == m.hasValue && e.value == m.value, "value differs from the model");
  return 0;
}
