// A panel drawn as a person would see it: a box with one row a control, drawn by its kind (button,
// label, text field, child, alarm indicator, other) with its caption and value, its id on the left
// for the steps that name it.
#ifndef VORN_HOST_PANEL_PICTURE_H
#define VORN_HOST_PANEL_PICTURE_H

#include <string>
#include <vector>

#include "panel/panel_model.h"

namespace vorn_host {

// One control as its row shows it, without the id: `[ Greet the child ]`, `Child's text: "typed"`.
std::string controlPicture(const control &c);

// The whole panel, one string a line, box included.
std::vector<std::string> panelPicture(const panel &p);

} // namespace vorn_host

#endif
