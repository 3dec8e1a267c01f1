// panel_host: the reference host's answers. It carries out each command a component sends against
// its panel model: "PS" loads a layout file, "TP" sets a property, "TG" reads one (or all), "XI" lists
// the controls whose ids begin with a pattern; "ET" and "AS" are only recorded. A command it cannot
// carry out is answered null with a warning in the transcript.
#ifndef VORN_HOST_PANEL_HOST_H
#define VORN_HOST_PANEL_HOST_H

#include <optional>
#include <string>

#include "link/command_text.h"
#include "link/host_link.h"
#include "panel/panel_model.h"

namespace vorn_host {

// The answer to a command carried out that has no text to give (PS, TP).
extern const char accepted_answer[]; // "ok"

// Told of each change the host makes to its panels, once, as it is made: a panel shown (PS), a
// property set (TP, or setProperty as a person typing).
class panel_observer {
public:
  virtual ~panel_observer() = default;
  virtual void panelPut(const panel &p) = 0; // shown, or shown again from its layout
  virtual void propertySet(const panel &p, const control &c, const std::string &name) = 0;
};

class panel_host : public host_link {
public:
  std::optional<std::string> answer(const std::string &command) override;
  // Where changes to the panels are told (null: nowhere). Not owned; it outlives the host or is
  // replaced first.
  void observePanels(panel_observer *observer) { observer_ = observer; }
  // Sets a property as a person typing into the control would (the component is not told). False,
  // with what is missing in `missing`, when there is no such control.
  bool setProperty(std::string_view panelId, std::string_view controlId, const std::string &name,
                   const std::string &value, std::string &missing);

  panel_model &panels() { return panels_; }
  // How many "PS" commands named a layout file that could not be read.
  int badLayouts() const { return badLayouts_; }
  const panel_model &panels() const { return panels_; }

private:
  std::optional<std::string> panelShow(const host_command &c);
  std::optional<std::string> textPut(const host_command &c);
  std::optional<std::string> textGet(const host_command &c);
  std::optional<std::string> controlList(const host_command &c);
  // The control named by `c`, or null after a warning naming what is missing.
  control *findControl(const host_command &c, const char *what);

  panel_model panels_;
  int badLayouts_ = 0;
  panel_observer *observer_ = nullptr;
};

} // namespace vorn_host

#endif
