// The words of fuzz_component's input, shared by the target that reads them and by session_seeds,
// which writes sessions in them: the choices each step and answer begins with, the texts a choice
// can name in one byte, and the longest text each field takes.
#ifndef VORN_FUZZ_COMPONENT_INPUT_H
#define VORN_FUZZ_COMPONENT_INPUT_H

#include <cstddef>
#include <string>
#include <vector>

#include "message_types.h"
#include "vantrel.h"

namespace vorn_fuzz {

// Vantrel with the base class's alarm fan-out switched on, so that the fuzzer reaches it too.
class alarmed_vantrel : public Vantrel {
public:
  alarmed_vantrel(vorn_client_callback *host, const char *path) : Vantrel(host, path) { handleAlarms = true; }
};

// The creation: one in this many inputs creates the component with no host.
const int hostless_one_in = 16;

// What each of the up to `longest_run` steps is.
enum input_step {
  step_control_event,
  step_parent_request, // one in `null_one_in` is a null request
  step_numbered_event,
  step_wide_numbered_event, // type 4 with a pointer-wide datum
  step_opaque_type,         // one of `opaque_types` with any datum
  step_release_null,        // type 5 with null
  step_unknown_type,        // any type outside the protocol
  last_step = step_unknown_type
};
const int longest_run = 256;
// One in this many control events has a record with null pointers, and parent requests are null.
const int null_one_in = 8;
const int opaque_types[] = {vorn_msg_event1, vorn_msg_event6, vorn_msg_event7, vorn_msg_command};

// The host's answer to a command. An "XI" answer may first be a list of up to `most_ids` ids.
enum input_answer {
  answer_null,
  answer_empty,
  answer_without_equals,
  answer_asked_property, // "NAME=VALUE" for the property a "TG" asks for ("text" otherwise)
  answer_other_property,
  answer_long,
  answer_placeholder_name,
  answer_any, // and every choice above it
  last_answer = answer_any + 1
};
const int most_ids = 5;

// A text field: a word from `words` or up to `longest` bytes spelt out.
struct text_field {
  std::vector<const char *> words;
  std::size_t longest;
};

inline const text_field path_field{{"", "D", "dir/", "%1'"}, 40};
inline const text_field panel_field{{"1", "2", "01", "+1", "", "1 "}, 12};
inline const text_field control_field{{"1", "2", "11", "21", "22", "ActionAll", "AckAll", "011", "-1"}, 12};
inline const text_field event_field{{"alarm=3", "alarm=ack", "alarm=", "alarm=4", "x=7", "7", "", "a.b=c"},
                                    60};
inline const text_field request_field{{"myParam=abc", "return=myParam", "return=all", "return", "instance=x",
                                       "_events=1", "_commands", "myParam", "myParam.a.b=c=d", "", "=", "."},
                                      80};
inline const text_field id_field{{"alm_1", "alm_2", "", "%1", "11", "alm_x'y"}, 20};
inline const text_field value_field{{"abc", "", "1", "-1", "6", "0", "5", "2147483648", "a=b", "%1"}, 40};
const std::size_t longest_any_answer = 200;

// The property a "TG '{panel}' '{control}' '{param}'" asks for.
inline std::string askedProperty(const std::string &command) {
  const std::size_t close = command.size() - 1;
  const std::size_t open = command.rfind('\'', close - 1);
  return open == std::string::npos || close <= open ? std::string()
                                                    : command.substr(open + 1, close - open - 1);
}

// The environment variable that makes fuzz_component print every message of a run and each reply.
const char trace_variable[] = "VORN_FUZZ_TRACE";

} // namespace vorn_fuzz

#endif
