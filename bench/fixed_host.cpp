/*
 * Stands in for a host by matching each command's whole text against a static table, falling back
 * to one default answer, and tallying calls as it goes.
 */
#include "fixed_host.h"

#include <cstring>

#include "message_types.h"

namespace vorn_bench {

const char fixed_host::child_text_answer[] = "text=abc";

namespace {
struct table_entry {
  const char *command;
  const char *answer;
};
const table_entry table[] = {
    {"TG '1' '11' 'text'", fixed_host::child_text_answer},
};
const char default_answer[] = "ok";
} // namespace

void *fixed_host::callback(void *data, int type) {
  // Tested before the null check below, so handing back null is counted too.
  if (type == vorn_msg_release) {
    ++handBacks;
    return nullptr;
  }
  if (type != vorn_msg_command || data == nullptr)
    return nullptr;
  ++commands;
  const char *command = static_cast<const char *>(data);
  for (const table_entry &entry : table)
    if (std::strcmp(command, entry.command) == 0)
      return const_cast<char *>(entry.answer);
  return const_cast<char *>(default_answer);
}

} // namespace vorn_bench
