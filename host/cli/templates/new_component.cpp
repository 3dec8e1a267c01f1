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
    : vorn_script_helper(host, path), total(0), step(1) {
  // The host shows nothing by itself: the component shows its panel. The layout file is named
  // relative to `path`, the component's directory, where the build copies it beside the library.
  panelShow(panel, layout, "");
}

void NewComponent::controlEvent(control_notice *notice) {
  if (notice->panel() != panel)
    return; // a panel this component never showed
  // The event text arrives split at its first "=": "changed=5" gives command() "changed" and
  // value() "5"; "click" gives command() "click" and an empty value().
  const vorn_string id = notice->id();
  if (id == "add") {
    total = addWithin(total, step);
    showTotal();
  } else if (id == "clear") {
    total = 0;
    showTotal();
  } else if (id == "step") {
    // toInt(out) is strict: only a whole decimal text converts ("5", "-2"; not "5x", " 5" or "").
    int value = 0;
    if (notice->value().toInt(value))
      step = value;
    else
      debugPrint("step: \"%1\" is not a number; the step stays %2\n", notice->value(), decimal(step));
  }
  // Events of other controls ("total") need nothing.
}

vorn_string NewComponent::parentRequest(parent_notice *notice) {
  // Requests are split like event texts: "return=total" gives command() "return", value() "total".
  // The reply is a text of name=value items separated by line feeds; empty means no reply (the host
  // gets null). The base class copies the reply into a block for the host and frees it later.
  const vorn_string command = notice->command();
  const vorn_string value = notice->value();
  if (command == "return") {
    if (value == "total")
      return "total=" + decimal(total);
    if (value == "all") {
      vorn_stringlist items;
      items << "total=" + decimal(total) << "step=" + decimal(step);
      return items.toString('\n');
    }
  } else if (command == "add") {
    int amount = 0;
    if (value.toInt(amount)) {
      total = addWithin(total, amount);
      showTotal();
    }
  } else if (command == "clear") {
    total = 0;
    showTotal();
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

void NewComponent::showTotal() { textPut("text", decimal(total), panel, "total"); }
