// The parser of the command texts a component sends with type 0 (their grammar: host_commands.h).
// Strict: a text is accepted only in the exact form the grammar gives, with single spaces and single
// quotes where they stand. Texts inside the quotes are not escaped by components, so fields are found from
// the end that holds no free text: TP, TG and XI are read from the right (a TP value may hold quotes), PS
// from the left (its extra may). Ids, property names and file names never hold the separator "' '".
//
// One pass, no allocation: every field is a view into the text parsed, valid while that text is.
#ifndef VORN_HOST_COMMAND_TEXT_H
#define VORN_HOST_COMMAND_TEXT_H

#include <string>
#include <string_view>

#include "host_commands.h"

namespace vorn_host {

// The commands of host_commands.h, by the same numbers.
enum class command_kind {
  panel_show = vorn_cmd_panel_show,
  text_put = vorn_cmd_text_put,
  text_get = vorn_cmd_text_get,
  control_list = vorn_cmd_control_list,
  send_et = vorn_cmd_send_et,
  send_as = vorn_cmd_send_as,
};

// The command word of `kind` ("PS").
const char *commandWord(command_kind kind);

struct host_command {
  command_kind kind = command_kind::send_as;
  std::string_view panel;    // PS, TP, TG, XI
  std::string_view control;  // TP, TG
  std::string_view property; // TP, TG ("all" asks for every property)
  std::string_view value;    // TP
  std::string_view pattern;  // XI, may be empty
  std::string_view file;     // PS
  std::string_view extra;    // PS, empty when absent
  int number = 0;            // ET
};

// Parses `text` into `out`. On failure returns false with a one-line reason in `error`; an unknown
// command word and a malformed known command are told apart there.
bool parseCommand(std::string_view text, host_command &out, std::string &error);

} // namespace vorn_host

#endif
