/*
 * Looks up how a control is drawn and used from a single table of kind words. A control's "kind"
 * property goes through kindOf to kindNamed, which scans the table from controlKinds and returns
 * the matching row or a fixed fallback row. lookName and useEvent turn a row's enum values into
 * text. The rows are function-local statics, so the returned references do not depend on the
 * argument's lifetime.
 */
#include "panel/control_kinds.h"

namespace vorn_host {

const std::vector<control_kind> &controlKinds() {
  static const std::vector<control_kind> kinds = {
      {"button", control_look::button, control_use::press},
      {"checkbox", control_look::toggle, control_use::press},
      {"switch", control_look::toggle, control_use::press},
      {"toggle", control_look::toggle, control_use::press},
      {"label", control_look::label, control_use::none},
      {"field", control_look::field, control_use::type},
      {"text", control_look::field, control_use::type},
      {"edit", control_look::field, control_use::type},
      {"textfield", control_look::field, control_use::type},
      {"entry", control_look::field, control_use::type},
      {"child", control_look::child, control_use::type},
      {"indicator", control_look::indicator, control_use::press},
  };
  return kinds;
}

const control_kind &kindNamed(std::string_view word) {
  static const control_kind other = {"other", control_look::other, control_use::none};
  // The match is exact and case matters: "edit" gives the field look, "Edit" the fallback.
  for (const control_kind &k : controlKinds())
    if (word == k.name)
      return k;
  return other;
}

const control_kind &kindOf(const control &c) {
  const std::string *word = c.find("kind");
  // A missing property becomes an empty word, which no row has, so it ends at the fallback too.
  return kindNamed(word ? std::string_view(*word) : std::string_view());
}

const char *lookName(control_look look) {
  switch (look) {
  case control_look::button:
    return "button";
  case control_look::toggle:
    return "toggle";
  case control_look::label:
    return "label";
  case control_look::field:
    return "field";
  case control_look::child:
    return "child";
  case control_look::indicator:
    return "indicator";
  case control_look::other:
    break;
  }
  return "other";
}

const char *useEvent(control_use use) {
  switch (use) {
  case control_use::press:
    return "click";
  case control_use::type:
    return "changed=TEXT";
  case control_use::none:
    break;
  }
  return "";
}

} // namespace vorn_host
