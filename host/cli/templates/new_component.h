// NewComponent: a script component that counts.
//
// Its panel (p1.vorn_ui) has two buttons, "add" and "clear", a field "step" the user types how much
// "add" adds into, and a label "total" that shows the count. Its parent can add to the count, clear
// it and read it ("return=total").
#ifndef NEW_COMPONENT_H
#define NEW_COMPONENT_H

#include "vorn_script_helper.h"

class NewComponent : public vorn_script_helper {
public:
  // Called by the export (export.cpp) with the host's object and the component's directory.
  NewComponent(vorn_client_callback *host, const char *path);
  // No destructor of its own: the base class's sends "AS", always the component's last message.

  // The four handlers every component must write (pure in the base class). `event6` and `event7`
  // have defaults that do nothing; never override `callback`, the base class's dispatcher.
  void controlEvent(control_notice *notice) override;        // type 2: an event of a control
  vorn_string parentRequest(parent_notice *notice) override; // type 3: a request of the parent
  void numberedEvent(int id) override;                       // type 4: a numbered event
  int event1(record_notice *notice) override;                // type 1: opaque; never read it

private:
  void setTotal(int value); // sets the count and shows it in the "total" label

  int total; // the count
};

#endif
