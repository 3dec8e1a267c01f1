/*
 * Turns each command text into an answer by parsing it and dispatching on its kind to one method
 * that reads or changes the panel model. A null answer means the command was not carried out or
 * has nothing to return, while an empty text is a real answer. Changes are made in the model first
 * and then told to the observer, if there is one, so it sees the stored state. setProperty makes
 * the same kind of change from the host's side, without a command.
 */
#include "panel/panel_host.h"

#include "panel/layout_file.h"
#include "panel/naming.h"

namespace vorn_host {

const char accepted_answer[] = "ok";

std::optional<std::string> panel_host::answer(const std::string &command) {
  host_command c;
  std::string error;
  if (!parseCommand(command, c, error)) {
    note(error + ": answered null");
    return std::nullopt;
  }
  switch (c.kind) {
  case command_kind::panel_show:
    return panelShow(c);
  case command_kind::text_put:
    return textPut(c);
  case command_kind::text_get:
    return textGet(c);
  case command_kind::control_list:
    return controlList(c);
  // These two kinds parse correctly but have no answer, so they give null without a note.
  case command_kind::send_et:
  case command_kind::send_as:
    break;
  }
  return std::nullopt;
}

std::optional<std::string> panel_host::panelShow(const host_command &c) {
  panel p;
  p.id.assign(c.panel);
  p.file.assign(c.file);
  std::string error;
  // The layout is loaded into a local panel, so a failed load leaves a panel already shown under
  // this id as it was.
  if (!loadLayout(p.file, p.controls, error)) {
    ++badLayouts_;
    note(std::string(commandWord(c.kind)) + ": panel " + p.id + " not shown: " + error);
    return std::nullopt;
  }
  // Copied because the next line moves p away, and the id is still needed to find the stored panel
  // for the observer.
  const std::string id = p.id;
  panels_.show(std::move(p));
  if (observer_ != nullptr)
    observer_->panelPut(*panels_.find(id));
  return std::string(accepted_answer);
}

bool panel_host::setProperty(std::string_view panelId, std::string_view controlId, const std::string &name,
                             const std::string &value, std::string &missing) {
  control *target = panels_.findControl(panelId, controlId, missing);
  if (target == nullptr)
    return false;
  target->set(name, value);
  if (observer_ != nullptr)
    observer_->propertySet(*panels_.find(panelId), *target, name);
  return true;
}

control *panel_host::findControl(const host_command &c, const char *what) {
  std::string missing;
  control *found = panels_.findControl(c.panel, c.control, missing);
  if (found == nullptr)
    note(std::string(what) + ": " + missing + ": answered null");
  return found;
}

std::optional<std::string> panel_host::textPut(const host_command &c) {
  control *target = findControl(c, commandWord(c.kind));
  if (target == nullptr)
    return std::nullopt;
  // Checked before the change, which also keeps "all" from being stored: textGet could never read
  // such a property back by itself.
  if (!validPropertyName(c.property)) {
    note(std::string(commandWord(c.kind)) + ": \"" + std::string(c.property) +
         "\" is not a property name: answered null");
    return std::nullopt;
  }
  target->set(c.property, c.value);
  if (observer_ != nullptr)
    observer_->propertySet(*panels_.find(c.panel), *target, std::string(c.property));
  return std::string(accepted_answer);
}

std::optional<std::string> panel_host::textGet(const host_command &c) {
  const control *source = findControl(c, commandWord(c.kind));
  if (source == nullptr)
    return std::nullopt;
  // Tested before the ordinary lookup. The answer is one name=value per line in stored order, such
  // as "kind=label" then "text=Hi"; a control without properties gives an empty text, not null.
  if (c.property == "all") {
    std::string all;
    for (const auto &p : source->properties) {
      if (!all.empty())
        all += '\n';
      all += p.first + "=" + p.second;
    }
    return all;
  }
  const std::string *value = source->find(c.property);
  if (value == nullptr) {
    note(std::string(commandWord(c.kind)) + ": control " + source->id + " has no property " +
         std::string(c.property) + ": answered null");
    return std::nullopt;
  }
  return std::string(c.property) + "=" + *value;
}

std::optional<std::string> panel_host::controlList(const host_command &c) {
  const panel *p = panels_.find(c.panel);
  if (p == nullptr) {
    note(std::string(commandWord(c.kind)) + ": no panel " + std::string(c.panel) +
         " is shown: answered null");
    return std::nullopt;
  }
  std::string ids;
  for (const control &each : p->controls) {
    // Compares only the first pattern.size() characters: pattern "1" over ids 1, 11 and 2 gives
    // "1,11". An empty pattern matches every id, and an id shorter than the pattern matches none.
    // No match at all gives an empty text.
    if (each.id.compare(0, c.pattern.size(), c.pattern) != 0)
      continue;
    if (!ids.empty())
      ids += ',';
    ids += each.id;
  }
  return ids;
}

} // namespace vorn_host
