/*
 * Turns a panel into lines of text. panelPicture gives each control a row, measures the rows, then
 * pads them to one width inside a box. A row's body comes from controlPicture, which chooses a
 * shape by the look of the control's kind, notes which properties that shape accounts for, and
 * appends the others as name=value. Nothing is kept between calls.
 */
#include "session/panel_picture.h"

#include <algorithm>
#include <set>

#include "panel/control_kinds.h"
#include "text/display_text.h"
#include "text/text_escape.h"

namespace vorn_host {

namespace {
// A property's text as a person reads it (UTF-8, or Latin-1 where the bytes are not UTF-8).
std::string property(const control &c, const char *name) {
  const std::string *value = c.find(name);
  return value ? displayText(*value) : std::string();
}

bool has(const control &c, const char *name) { return c.find(name) != nullptr; }

// "Caption: " or nothing.
std::string captionPrefix(const control &c) {
  // An absent caption and an empty one both give no prefix, so no bare ": " appears.
  const std::string caption = property(c, "caption");
  return caption.empty() ? std::string() : caption + ": ";
}

// A toggle is on unless its value is empty or says off.
bool isOn(const std::string &value) {
  // The comparison is exact: "False" or "00" counts as on.
  return !value.empty() && value != "0" && value != "false" && value != "off" && value != "no";
}
} // namespace

std::string controlPicture(const control &c) {
  // Names of the properties the loop below must not repeat. A case that shows another property has
  // to add its name here, or it appears twice in the row.
  std::set<std::string> drawn = {"kind", "caption"};
  std::string row;
  switch (kindOf(c).look) {
  case control_look::button:
    // The id stands in only when there is no caption property at all; a caption that is present
    // but empty is drawn empty.
    row = "[ " + (has(c, "caption") ? property(c, "caption") : displayText(c.id)) + " ]";
    break;
  case control_look::toggle:
    row = (isOn(property(c, "value")) ? "[x] " : "[ ] ") +
          (has(c, "caption") ? property(c, "caption") : displayText(c.id));
    drawn.insert("value");
    break;
  case control_look::label:
    row = captionPrefix(c) + quote(property(c, "text"));
    drawn.insert("text");
    break;
  case control_look::field:
    row = captionPrefix(c) + "[" + property(c, "text") + "_]";
    drawn.insert("text");
    break;
  case control_look::child:
    row = "{child} " + captionPrefix(c) + quote(property(c, "text"));
    drawn.insert("text");
    break;
  case control_look::indicator: {
    const std::string alarm = property(c, "alarm");
    row = (alarm.empty() ? "( ) " : "(!) ") + captionPrefix(c) + "alarm " + quote(alarm) + ", value " +
          property(c, "value");
    drawn.insert({"alarm", "value"});
    break;
  }
  case control_look::other: {
    const std::string kind = property(c, "kind");
    row = "<" + (kind.empty() ? std::string("no kind") : kind) + "> " + captionPrefix(c);
    break;
  }
  }
  // The separator is two spaces, or none where the row already ends in one, as "<no kind> " does.
  // A new look must leave the row non-empty, since back() on an empty string is undefined.
  for (const auto &[name, value] : c.properties) // whatever else it holds, as the layout gives it
    if (drawn.count(name) == 0)
      row += (row.back() == ' ' ? "" : "  ") + displayText(name) + "=" + quote(displayText(value));
  // A row such as "<no kind> " with nothing after it would otherwise keep its trailing space.
  while (!row.empty() && row.back() == ' ')
    row.pop_back();
  return row;
}

std::vector<std::string> panelPicture(const panel &p) {
  std::size_t idWidth = 2;
  for (const control &c : p.controls)
    idWidth = std::max(idWidth, displayColumns(displayText(c.id)));
  std::vector<std::string> rows;
  for (const control &c : p.controls) {
    const std::string id = displayText(c.id);
    // idWidth is the maximum over the same ids, so the unsigned subtraction cannot wrap. With
    // "105" the widest id, "11" is followed by three spaces.
    rows.push_back(id + std::string(idWidth - displayColumns(id) + 2, ' ') + controlPicture(c));
  }
  if (rows.empty())
    rows.push_back("(no controls)");
  std::size_t width = 0; // in columns: a row of UTF-8 takes fewer columns than bytes
  for (const std::string &r : rows)
    width = std::max(width, displayColumns(r));
  std::vector<std::string> lines;
  // The 2 covers the space on either side of a row: at width 10 the border has 12 dashes and, like
  // every row, takes 14 columns.
  lines.push_back("+" + std::string(width + 2, '-') + "+");
  for (const std::string &r : rows)
    lines.push_back("| " + r + std::string(width - displayColumns(r), ' ') + " |");
  lines.push_back("+" + std::string(width + 2, '-') + "+");
  return lines;
}

} // namespace vorn_host
