#include "panel/panel_model.h"

namespace vorn_host {

const std::string *control::find(std::string_view name) const {
  for (const auto &p : properties)
    if (p.first == name)
      return &p.second;
  return nullptr;
}

void control::set(std::string_view name, std::string_view value) {
  for (auto &p : properties)
    if (p.first == name) {
      p.second.assign(value);
      return;
    }
  properties.emplace_back(std::string(name), std::string(value));
}

control *panel::find(std::string_view controlId) {
  for (control &c : controls)
    if (c.id == controlId)
      return &c;
  return nullptr;
}

const control *panel::find(std::string_view controlId) const {
  return const_cast<panel *>(this)->find(controlId);
}

void panel_model::show(panel p) {
  if (panel *old = find(p.id))
    *old = std::move(p);
  else
    panels_.push_back(std::move(p));
}

panel *panel_model::find(std::string_view panelId) {
  for (panel &p : panels_)
    if (p.id == panelId)
      return &p;
  return nullptr;
}

const panel *panel_model::find(std::string_view panelId) const {
  return const_cast<panel_model *>(this)->find(panelId);
}

control *panel_model::findControl(std::string_view panelId, std::string_view controlId,
                                  std::string &missing) {
  panel *p = find(panelId);
  if (p == nullptr) {
    missing = "no panel " + std::string(panelId) + " is shown";
    return nullptr;
  }
  control *c = p->find(controlId);
  if (c == nullptr)
    missing = "panel " + p->id + " has no control " + std::string(controlId);
  return c;
}

const control *panel_model::findControl(std::string_view panelId, std::string_view controlId,
                                        std::string &missing) const {
  return const_cast<panel_model *>(this)->findControl(panelId, controlId, missing);
}

} // namespace vorn_host
