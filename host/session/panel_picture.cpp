#include "session/panel_picture.h"

#include <algorithm>
#include <set>

#include "text/text_escape.h"

namespace vorn_host {

namespace {
std::string property(const control &c, const char *name) {
  const std::string *value = c.find(name);
  return value ? *value : std::string();
}

bool has(const control &c, const char *name) { return c.find(name) != nullptr; }

// "Caption: " or nothing.
std::string captionPrefix(const control &c) {
  const std::string caption = property(c, "caption");
  return caption.empty() ? std::string() : caption + ": ";
}

bool isTextField(const std::string &kind) {
  return kind == "field" || kind == "text" || kind == "edit" || kind == "textfield" || kind == "entry";
}
} // namespace

std::string controlPicture(const control &c) {
  const std::string kind = property(c, "kind");
  std::set<std::string> drawn = {"kind", "caption"};
  std::string row;
  if (kind == "button") {
    row = "[ " + (has(c, "caption") ? property(c, "caption") : c.id) + " ]";
  } else if (kind == "label") {
    row = captionPrefix(c) + quote(property(c, "text"));
    drawn.insert("text");
  } else if (isTextField(kind)) {
    row = captionPrefix(c) + "[" + property(c, "text") + "_]";
    drawn.insert("text");
  } else if (kind == "child") {
    row = "{child} " + captionPrefix(c) + quote(property(c, "text"));
    drawn.insert("text");
  } else if (kind == "indicator") {
    const std::string alarm = property(c, "alarm");
    row = (alarm.empty() ? "( ) " : "(!) ") + captionPrefix(c) + "alarm " + quote(alarm) + ", value " +
          property(c, "value");
    drawn.insert({"alarm", "value"});
  } else {
    row = "<" + (kind.empty() ? std::string("no kind") : kind) + "> " + captionPrefix(c);
  }
  for (const auto &[name, value] : c.properties) // whatever else it holds, as the layout gives it
    if (drawn.count(name) == 0)
      row += (row.back() == ' ' ? "" : "  ") + name + "=" + quote(value);
  while (!row.empty() && row.back() == ' ')
    row.pop_back();
  return row;
}

std::vector<std::string> panelPicture(const panel &p) {
  std::size_t idWidth = 2;
  for (const control &c : p.controls)
    idWidth = std::max(idWidth, c.id.size());
  std::vector<std::string> rows;
  for (const control &c : p.controls)
    rows.push_back(c.id + std::string(idWidth - c.id.size() + 2, ' ') + controlPicture(c));
  if (rows.empty())
    rows.push_back("(no controls)");
  std::size_t width = 0;
  for (const std::string &r : rows)
    width = std::max(width, r.size());
  std::vector<std::string> lines;
  lines.push_back("+" + std::string(width + 2, '-') + "+");
  for (const std::string &r : rows)
    lines.push_back("| " + r + std::string(width - r.size(), ' ') + " |");
  lines.push_back("+" + std::string(width + 2, '-') + "+");
  return lines;
}

} // namespace vorn_host
