#include "panel/layout_file.h"

#include <array>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "panel/naming.h"
#include "text/file_text.h"
#include "text/text_escape.h"
#include "text/text_lines.h"
#include "text/words.h"

namespace vorn_host {

namespace {
// A value: a bare word without quotes, or a double-quoted text with escapes. Leaves `s` after it.
bool takeValue(std::string_view &s, std::string &value, std::string &error) {
  if (s.empty() || s.front() != '"') {
    const std::string_view word = takeWord(s);
    if (word.find('"') != std::string_view::npos) {
      error = "a quote inside a bare value; quote the whole value";
      return false;
    }
    value.assign(word);
    return true;
  }
  std::size_t end = 1;
  while (end < s.size() && s[end] != '"')
    end += s[end] == '\\' ? 2 : 1;
  if (end >= s.size()) {
    error = "a quoted value is not closed";
    return false;
  }
  if (!unescape(s.substr(1, end - 1), value, error))
    return false;
  s.remove_prefix(end + 1);
  if (!s.empty() && !isSpace(s.front())) {
    error = "text right after a closing quote; separate properties with a space";
    return false;
  }
  return true;
}

// The property names of one control so far, to refuse one given twice: a scan while they are few,
// a hash set once they are many (a control may have tens of thousands). Views into the line.
class name_set {
public:
  bool insert(std::string_view name) {
    if (count_ < few_.size()) {
      for (std::size_t i = 0; i < count_; ++i)
        if (few_[i] == name)
          return false;
      few_[count_++] = name;
      if (count_ == few_.size())
        many_.insert(few_.begin(), few_.end());
      return true;
    }
    return many_.insert(name).second;
  }

private:
  std::array<std::string_view, 16> few_;
  std::size_t count_ = 0;
  std::unordered_set<std::string_view> many_;
};

// One "control" line after its keyword.
bool parseControl(std::string_view rest, control &c, std::string &error) {
  const std::string_view id = nextWord(rest);
  if (id.empty()) {
    error = "a control needs an id";
    return false;
  }
  if (!validControlId(id)) {
    error = "invalid control id \"" + std::string(id) + "\"; ids are letters, digits, '_', '.' and '-'";
    return false;
  }
  c.id.assign(id);
  name_set names;
  for (skipSpace(rest); !rest.empty(); skipSpace(rest)) {
    std::size_t equals = 0;
    while (equals < rest.size() && rest[equals] != '=' && !isSpace(rest[equals]))
      ++equals;
    const std::string_view name = rest.substr(0, equals);
    if (equals == rest.size() || rest[equals] != '=') {
      error = "expected name=value, found \"" + std::string(name) + "\"";
      return false;
    }
    if (!validPropertyName(name)) {
      error = "invalid property name \"" + std::string(name) + "\"";
      return false;
    }
    if (!names.insert(name)) {
      error = "property \"" + std::string(name) + "\" given twice";
      return false;
    }
    rest.remove_prefix(equals + 1);
    std::string value;
    if (!takeValue(rest, value, error)) {
      error = "property \"" + std::string(name) + "\": " + error;
      return false;
    }
    c.properties.emplace_back(std::string(name), std::move(value));
  }
  return true;
}
} // namespace

bool parseLayout(std::string_view text, const std::string &file, std::vector<control> &controls,
                 std::string &error) {
  controls.clear();
  std::unordered_map<std::string_view, int> firstLine; // each id's line, for duplicates
  text_lines lines(text);
  for (std::string_view line; lines.next(line);) {
    const auto fail = [&](const std::string &message) {
      error = file + ":" + std::to_string(lines.number()) + ": " + message;
      return false;
    };
    if (holdsNul(line))
      return fail("a NUL byte; a layout file is text");
    skipSpace(line);
    if (line.empty() || line.front() == '#')
      continue;
    const std::string_view keyword = takeWord(line);
    if (keyword != "control")
      return fail("unknown line \"" + std::string(keyword) + "\"; a line is a control, a comment or empty");
    control c;
    if (!parseControl(line, c, error))
      return fail(error);
    const std::string_view id = nextWord(line); // the id again, as a view into the text
    const auto [first, added] = firstLine.emplace(id, lines.number());
    if (!added)
      return fail("control \"" + c.id + "\" already given on line " + std::to_string(first->second));
    controls.push_back(std::move(c));
  }
  return true;
}

bool loadLayout(const std::string &file, std::vector<control> &controls, std::string &error) {
  // Called while the component waits for its PS answer: nothing may be thrown into its call.
  try {
    std::string text, reason;
    if (!readFileText(file, text, reason)) {
      error = file + ": cannot read: " + reason;
      return false;
    }
    return parseLayout(text, file, controls, error);
  } catch (const std::exception &e) {
    error = file + ": cannot read: " + e.what();
  }
  return false;
}

namespace {
// A value that reads back the same without quotes.
bool bareValue(std::string_view value) {
  if (value.empty())
    return false;
  for (char c : value)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\' || c == 0x7f)
      return false;
  return true;
}
} // namespace

std::string layoutLine(const control &c) {
  std::string line = "control " + c.id;
  for (const auto &p : c.properties) {
    line += ' ';
    line += p.first;
    line += '=';
    line += bareValue(p.second) ? p.second : quote(p.second);
  }
  return line;
}

} // namespace vorn_host
