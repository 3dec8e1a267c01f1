// A panel drawn as a person would see it: a box with one row a control, drawn by its kind's look
// (panel/control_kinds.h) with its caption and value, its id on the left for the steps that name it.
// Texts are shown as UTF-8, or Latin-1 where their bytes are not UTF-8; widths count columns.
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
