// What the checker sends a component, learned from the component itself: the controls of every panel
// it shows (read with the host's layout reader), the requests its "_commands" and "_events" replies
// name, the steps of the author's sessions; the example components' ids only when it shows no panel.
#ifndef VORN_HOST_CHECK_INPUTS_H
#define VORN_HOST_CHECK_INPUTS_H

#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/random_steps.h"
#include "link/component_library.h"
#include "panel/panel_model.h"

namespace vorn_host {
namespace check {

struct control_target {
  std::string panel, id, kind; // kind: the layout's "kind" property, empty when none
};

struct input_vocabulary {
  std::vector<control_target> controls;
  bool fallback = false;             // no panel was shown: the example components' ids
  std::size_t panels = 0;            // panels read
  std::vector<std::string> names;    // request names from "_commands" and "_events"
  std::vector<std::string> requests; // request texts: the learned ones first
  std::size_t learnedRequests = 0;   // how many of `requests` come from the names
  std::vector<int> numbers;          // numbered events
  std::vector<step> sessionSteps;    // from --session files, in order
  std::string notes;                 // what could not be learned, for the report

  // "3 controls on 1 panel, 7 requests from _commands/_events, 12 session steps".
  std::string summary() const;
};

// The texts sent to a control of `kind`: the kind's own first, then the protocol's odd ones.
const std::vector<std::string> &eventTextsFor(const std::string &kind);
// Adds the controls of every panel shown that are not known yet; true when one was added.
bool learnPanels(const panel_model &panels, input_vocabulary &inputs);

// Creates the component once on the checker's host, reads the panels it shows and its "_commands"
// and "_events" replies, and adds the sessions' steps. False with the reason when no component
// could be created, or a session cannot be read.
bool learnInputs(const component_library &library, const check_options &o, input_vocabulary &inputs,
                 std::string &error);

} // namespace check
} // namespace vorn_host

#endif
