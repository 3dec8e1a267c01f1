#include "check/hostile_host.h"

#include "host_commands.h"
#include "link/ownership_ledger.h"

namespace vorn_host {
namespace check {

namespace {

const std::size_t megabyte = 1024 * 1024;

// The last quoted argument of a command text: the property a TG asks for.
std::string lastArgument(const std::string &command) {
  const std::size_t close = command.rfind('\'');
  if (close == std::string::npos || close == 0)
    return {};
  const std::size_t open = command.rfind('\'', close - 1);
  return open == std::string::npos ? std::string() : command.substr(open + 1, close - open - 1);
}

} // namespace

std::optional<std::string> hostile_host::answer(const std::string &command) {
  const vorn_command kind = vorn_command_of(command.c_str());
  const bool get = kind == vorn_cmd_text_get;
  const bool list = kind == vorn_cmd_control_list;
  const std::string property = get ? lastArgument(command) : std::string();
  switch (mode) {
  case answer_mode::null:
    return std::nullopt;
  case answer_mode::empty:
    return std::string();
  case answer_mode::no_equals:
    return list ? "alm_1" : "noequals";
  case answer_mode::megabyte:
    return (get ? property + "=" : std::string()) + std::string(megabyte, 'm');
  case answer_mode::other_property:
    return get ? "other" + property + "=5" : "x,y";
  case answer_mode::proper:
    break;
  }
  if (get)
    return property == "all" ? std::string("text=a\nvalue=1") : property + "=1";
  if (list)
    return std::string("alm_1,alm_2");
  return std::string("ok");
}

void hostile_host::play(const step &s) {
  mode = s.answers;
  switch (s.what) {
  case step::kind::control:
    controlEvent(s.panel, s.id, s.text);
    break;
  case step::kind::request:
    parentRequest(s.nullText ? nullptr : s.text.c_str());
    break;
  case step::kind::numbered:
    numberedEvent(s.number);
    break;
  }
}

bool hostile_host::sentPoison() const {
  const char poison = static_cast<char>(ownership_ledger::poison);
  for (const message &m : transcript())
    if (m.way == direction::to_host && m.data && m.data->find(poison) != std::string::npos)
      return true;
  return false;
}

} // namespace check
} // namespace vorn_host
