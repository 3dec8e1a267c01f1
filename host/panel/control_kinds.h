// The kinds of control a layout names (`kind=button`): how each is drawn and which events it raises.
// The one list that `show`, `serve`'s page and the checker draw and drive controls from; a kind not in
// it, or none, is drawn as `other`. docs/layout-format.md lists the same kinds.
#ifndef VORN_HOST_CONTROL_KINDS_H
#define VORN_HOST_CONTROL_KINDS_H

#include <string_view>
#include <vector>

#include "panel/panel_model.h"

namespace vorn_host {

// How a control is drawn. Several kind words may share a look (`field`, `text`, `edit`...).
enum class control_look { button, toggle, label, field, child, indicator, other };

// What a person does to a control, and so the event text the host sends for it.
enum class control_use {
  press, // a click: event text "click"
  type,  // typing: the host sets its "text", then sends "changed=TEXT"
  none,  // only shows what the component puts there
};

struct control_kind {
  const char *name; // the layout's kind word
  control_look look;
  control_use use;
};

// Every known kind, in the order the documentation lists them.
const std::vector<control_kind> &controlKinds();
// The kind a layout's kind word names; `other` (look other, use none) for an unknown or empty word.
const control_kind &kindNamed(std::string_view word);
// The kind of `c`, from its "kind" property.
const control_kind &kindOf(const control &c);
// The look's name as the page and the documentation call it ("button", "field", ...).
const char *lookName(control_look look);
// "click", "changed=TEXT" or "" for the event a use raises, for listings.
const char *useEvent(control_use use);

} // namespace vorn_host

#endif
