// Vantrel: the script component that drives panel 1 and serves its parent.
//
// Panel 1: control 1 writes a greeting into the child (control 11), control 2 copies the child's
// "text" into control 22, and every event of the child shows its value in control 21. Its parent
// sets "myParam" and "instance" and reads "myParam" back.
#ifndef VANTREL_H
#define VANTREL_H

#include "vorn_script_helper.h"

class Vantrel : public vorn_script_helper {
public:
  // Shows panel 1 from "p1.vorn_ui" in `path`. `host` may be null; not owned.
  Vantrel(vorn_client_callback *host, const char *path);
  ~Vantrel() override;

  void controlEvent(control_notice *notice) override;
  int event1(record_notice *notice) override;
  vorn_string parentRequest(parent_notice *notice) override;
  void numberedEvent(int id) override;

private:
  vorn_string myParam;  // the one parameter, set and read by the parent
  vorn_string instance; // the instance name the parent gives; stored, never returned
};

#endif
