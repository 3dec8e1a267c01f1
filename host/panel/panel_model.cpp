/*
 * Stores panels, controls and properties in plain vectors and finds them by linear scan, so the
 * first match wins and insertion order is kept. The finders return pointers into those vectors;
 * showing a panel or appending a property can invalidate them, so look things up again after a
 * change. When a panel or control is not found, findControl also scans the other panels to build a
 * helpful message.
 */
#include "panel/panel_model.h"

#include "text/nearest_words.h"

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
      // Overwriting in place keeps the property's position, so listings do not reorder when a
      // value changes.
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
  // The cast only shares the search with the non-const overload, which modifies nothing itself.
  return const_cast<panel *>(this)->find(controlId);
}

void panel_model::show(panel p) {
  // A panel shown again takes over its old slot, so the order of first showing is kept; its former
  // controls and property values are all replaced.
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
    // The shown panels near the id, or those that have the control.
    std::vector<std::string_view> shown;
    std::string having;
    for (const panel &other : panels_) {
      shown.push_back(other.id);
      // Every panel id is collected for the suggestion, but only the first panel holding the
      // control is named.
      if (other.find(controlId) != nullptr && having.empty())
        having = "; panel " + other.id + " has control " + std::string(controlId);
    }
    missing = "no panel " + std::string(panelId) + " is shown" + didYouMean(panelId, shown) + having;
    return nullptr;
  }
  // From here on, missing is written only if the lookup fails; on success the caller's string is
  // left alone.
  control *c = p->find(controlId);
  if (c == nullptr) {
    // The panel's ids near the one asked for, and another panel that has it.
    std::vector<std::string_view> ids;
    for (const control &k : p->controls)
      ids.push_back(k.id);
    missing = "panel " + p->id + " has no control " + std::string(controlId) + didYouMean(controlId, ids, 3);
    for (const panel &other : panels_)
      if (&other != p && other.find(controlId) != nullptr) {
        missing += "; panel " + other.id + " has it";
        break;
      }
  }
  return c;
}

const control *panel_model::findControl(std::string_view panelId, std::string_view controlId,
                                        std::string &missing) const {
  return const_cast<panel_model *>(this)->findControl(panelId, controlId, missing);
}

} // namespace vorn_host
