#include "vantrel.h"

namespace {
vorn_string decimal(int value) { return vorn_string(value, 0, 0, 10); }

// The controls of panel 1.
enum {
  panel_main = 1,
  control_greet = 1,
  control_copy = 2,
  control_child = 11,
  control_value = 21,
  control_text = 22
};
} // namespace

Vantrel::Vantrel(vorn_client_callback *host, const char *path)
    : vorn_script_helper(host, path), myParam(), instance() {
  // Out of memory before this is sent leaves the component stillborn: the export returns null.
  panelShow(decimal(panel_main), "p1.vorn_ui", "");
}

Vantrel::~Vantrel() {}

namespace {
// The texts control events send, made once when the library loads rather than on every event (the
// ids with the number constructor, as always). Static storage, no heap: the texts are short.
struct event_texts {
  const vorn_string panel = decimal(panel_main);
  const vorn_string child = decimal(control_child);
  const vorn_string value = decimal(control_value);
  const vorn_string text = decimal(control_text);
  const vorn_string property = "text";
  const vorn_string greeting = "Hello from Parent";
};
const event_texts texts;
} // namespace

void Vantrel::controlEvent(control_notice *notice) {
  if (!(notice->panel() == panel_main))
    return;
  const event_texts &t = texts;
  switch (static_cast<int>(notice->id())) {
  case control_greet:
    textPut(t.property, t.greeting, t.panel, t.child);
    break;
  case control_copy: {
    vorn_string copied;
    textGet(t.property, t.panel, t.child, copied);
    textPut(t.property, copied, t.panel, t.text); // sent even when empty: clears control 22
    break;
  }
  case control_child:
    textPut(t.property, notice->value(), t.panel, t.value);
    break;
  default:
    break;
  }
}

int Vantrel::event1(record_notice *) { return 0; }

vorn_string Vantrel::parentRequest(parent_notice *notice) {
  const vorn_string command = notice->command();
  const vorn_string value = notice->value();
  if (command == "return") {
    if (value == "all") {
      vorn_stringlist items;
      items << vorn_string("myParam=%1").arg(myParam);
      return items.toString('\n');
    }
    if (value == "myParam")
      return vorn_string("%1=%2").arg(value).arg(myParam);
    return vorn_string();
  }
  if (command == "instance" && value != instance) {
    instance = value;
  } else if (command == "myParam") {
    myParam = value;
  } else if (command == "_events") {
    vorn_stringlist items;
    items << vorn_string("notify=*");
    return items.toString('\n');
  } else if (command == "_commands") {
    vorn_stringlist items;
    items << vorn_string("myParam=[value]");
    return items.toString('\n');
  }
  return vorn_string();
}

void Vantrel::numberedEvent(int id) { sendEt(id); }
