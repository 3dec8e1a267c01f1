// The host's panels: each a list of controls, each control a list of properties, all in the order
// the layout file gave them (properties set later are appended).
#ifndef VORN_HOST_PANEL_MODEL_H
#define VORN_HOST_PANEL_MODEL_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn_host {

struct control {
  std::string id;
  std::vector<std::pair<std::string, std::string>> properties; // name, value

  const std::string *find(std::string_view name) const;
  void set(std::string_view name, std::string_view value); // replaces or appends
};

struct panel {
  std::string id;
  std::string file; // the layout it was loaded from
  std::vector<control> controls;

  control *find(std::string_view controlId);
  const control *find(std::string_view controlId) const;
};

class panel_model {
public:
  // Adds `p`, replacing a panel of the same id (a panel shown again is loaded afresh).
  void show(panel p);
  panel *find(std::string_view panelId);
  const panel *find(std::string_view panelId) const;
  // The control `controlId` on panel `panelId`; null when there is none, with what is missing in
  // `missing`: "no panel 1 is shown" or "panel 1 has no control 7", with the ids near the one asked
  // for ("; did you mean "up"?") and a shown panel that has the control ("; panel 2 has it").
  control *findControl(std::string_view panelId, std::string_view controlId, std::string &missing);
  const control *findControl(std::string_view panelId, std::string_view controlId,
                             std::string &missing) const;
  const std::vector<panel> &panels() const { return panels_; }

private:
  std::vector<panel> panels_; // in the order first shown
};

} // namespace vorn_host

#endif
