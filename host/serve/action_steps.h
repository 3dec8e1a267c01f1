// action_steps: a page action read into what it asks for. An action that acts becomes session
// steps directly, each with its session line as its source (the one writer of session lines), never
// a text to be parsed back; only the page's "step" action is a line, and it is parsed as one.
// Actions (docs/serve.md): {"op": "event", "panel", "control", "text"}, "type" (panel, control,
// value), "request" (text), "numbered" (number), "step" (line), "delete", "create", "reload".
#ifndef VORN_HOST_SERVE_ACTION_STEPS_H
#define VORN_HOST_SERVE_ACTION_STEPS_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "panel/panel_model.h"
#include "session/session.h"

namespace vorn_host {

struct page_action {
  enum class kind { steps, create, reload };
  kind what = kind::steps;
  std::vector<session_step> steps; // for kind::steps, in order
};

// Reads `action` against the panels shown, `path` being the component's directory and `deleted`
// whether the component is deleted. False, with the reason for the page in `error` (UTF-8), for bad
// input; nothing is done then.
bool readAction(const nlohmann::json &action, const panel_model &panels, const std::string &path,
                bool deleted, page_action &out, std::string &error);

} // namespace vorn_host

#endif
