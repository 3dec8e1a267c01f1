#include "new_component.h"

#include <climits>

namespace {
// Panel and control ids travel as texts; these are the ids in p1.vorn_ui.
const char *const panel = "1";
const char *const layout = "p1.vorn_ui";

// A number's decimal text: the string's number constructor, always called as (value, 0, 0, 10).
vorn_string decimal(int value) { return vorn_string(value, 0, 0, 10); }

// a + b kept within int's range: a signed overflow would be undefined behaviour.
int addWithin(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}
} // namespace

NewComponent::NewComponent(vorn_client_callback *host, const char *path)
    : vorn_script_helper(host, path), total(0) {
  // The host shows nothing by itself: the component shows its panel. The layout file is named
  // relative to `path`, the component's directory, where the build copies it beside the library.
  panelShow(panel, layout, "");
}

void NewComponent::controlEvent(control_notice *notice) {
  if (notice->panel() != panel)
    return; // a panel this component never showed
  // The event text arrives split at its first "=": a button's "click" gives command() "click" and
  // an empty value(); a field's "changed=5" gives command() "changed" and value() "5".
  const vorn_string id = notice->id();
  if (id == "add") {
    // The step is what the user typed into the field: ask the host for it ("TG"). textGet copies the
    // answer and hands the host's text back; `typed` is empty when the host has no answer.
    vorn_string typed;
    textGet("text", panel, "step", typed);
    // toInt(out) is strict: only a whole decimal text converts ("5", "-2"; not "5x", " 5" or "").
    int step = 0;
    if (typed.toInt(step))
      setTotal(addWithin(total, step));
    else
      debugPrint("add: the step \"%1\" is not a whole number; nothing added\n", typed);
  } else if (id == "clear") {
    setTotal(0);
  }
  // Other controls need nothing: "step" is read when "add" is clicked, "total" only shows.
}

vorn_string NewComponent::parentRequest(parent_notice *notice) {
  // Requests are split like event texts: "return=total" gives command() "return", value() "total".
  // The reply is a text of name=value items separated by line feeds; empty means no reply (the host
  // gets null). The base class copies the reply into a block for the host and frees it later.
  const vorn_string command = notice->command();
  const vorn_string value = notice->value();
  if (command == "return") {
    if (value == "total" || value == "all") // "all": every parameter, one item each
      return "total=" + decimal(total);
  } else if (command == "add") {
    int amount = 0;
    if (value.toInt(amount))
      setTotal(addWithin(total, amount));
  } else if (command == "clear") {
    setTotal(0);
  } else if (command == "_commands") {
    // The requests this component takes, for the parent (and the checker) to learn.
    vorn_stringlist items;
    items << "add=[number]"
          << "clear="
          << "return=[total|all]";
    return items.toString('\n');
  } else if (command == "_events") {
    // The events it raises toward its parent, one name=value item each ("notify=*"); it raises none.
    return vorn_string();
  }
  return vorn_string(); // anything else: no reply
}

void NewComponent::numberedEvent(int) {
  // Numbered events (type 4) carry only a number; this component has no use for them. A component
  // that acknowledges them sends "ET" with the number: sendEt(id).
}

int NewComponent::event1(record_notice *) {
  // Type 1 carries a record this component must not read. The result is ignored; return 0.
  return 0;
}

void NewComponent::setTotal(int value) {
  total = value;
  textPut("text", decimal(total), panel, "total"); // TP 'text=12' '1' 'total'
}
