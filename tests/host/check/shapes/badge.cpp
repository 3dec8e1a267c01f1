// A component reacting to a count it holds: the fifth press shows a second panel, whose "claim"
// reads the note. Its faults sit behind that state and that panel.
#include <cstring>

#include "shape_faults.h"
#include "vorn_component_export.h"
#include "vorn_script_helper.h"

#define badge_hands_back_twice 1 // the TG answer of "note" handed back twice, on claim
#define badge_leaks_per_claim 2  // 40 bytes lost on every claim

class Badge : public vorn_script_helper {
public:
  Badge(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    panelShow("1", "badge.vorn_ui", "");
  }

  void controlEvent(control_notice *notice) override {
    if (notice->command() != "click")
      return;
    if (notice->panel() == "1" && notice->id() == "press") {
      vorn_string shown; // the count as shown, for the user's eyes
      textGet("text", "1", "count", shown);
      ++presses;
      textPut("text", vorn_string(presses, 0, 0, 10), "1", "count");
      if (presses == 5)
        panelShow("2", "badge_reward.vorn_ui", "");
    } else if (notice->panel() == "2" && notice->id() == "claim" && presses >= 5) {
      claim();
    }
  }

  vorn_string parentRequest(parent_notice *notice) override {
    return shape::offered(notice, "presses", presses);
  }
  void numberedEvent(int id) override { sendEt(id); }
  int event1(record_notice *) override { return 0; }

private:
  void claim() {
#if SHAPE_FAULT == badge_leaks_per_claim
    shape::lose(40);
#endif
#if SHAPE_FAULT == badge_hands_back_twice
    if (const char *answer = shape::askedByHand(host, "TG '2' 'note' 'text'")) {
      host->callback(const_cast<char *>(answer), 5);
      host->callback(const_cast<char *>(answer), 5);
    }
#else
    vorn_string note;
    textGet("text", "2", "note", note);
#endif
    textPut("text", "claimed", "2", "note");
  }

  int presses = 0;
};

VORN_COMPONENT_EXPORT(Badge)
