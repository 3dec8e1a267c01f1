#include "panel/layout_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/text_escape.h"

namespace vorn_host {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void skipSpace(std::string_view &s) {
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
}

std::string_view takeWord(std::string_view &s) {
  std::size_t n = 0;
  while (n < s.size() && !isSpace(s[n]))
    ++n;
  std::string_view word = s.substr(0, n);
  s.remove_prefix(n);
  return word;
}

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

// One "control" line after its keyword.
bool parseControl(std::string_view rest, control &c, std::string &error) {
  skipSpace(rest);
  const std::string_view id = takeWord(rest);
  if (id.empty()) {
    error = "a control needs an id";
    return false;
  }
  if (!validControlId(id)) {
    error = "invalid control id \"" + std::string(id) + "\"; ids are letters, digits, '_', '.' and '-'";
    return false;
  }
  c.id.assign(id);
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
    if (c.find(name) != nullptr) {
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

bool validControlId(std::string_view id) {
  if (id.empty())
    return false;
  for (char c : id)
    if (!isLetter(c) && !isDigit(c) && c != '.' && c != '-')
      return false;
  return true;
}

bool validPropertyName(std::string_view name) {
  if (name.empty() || !isLetter(name.front()) || name == "all")
    return false;
  for (char c : name)
    if (!isLetter(c) && !isDigit(c))
      return false;
  return true;
}

bool parseLayout(std::string_view text, const std::string &file, std::vector<control> &controls,
                 std::string &error) {
  controls.clear();
  std::vector<std::size_t> firstLine; // the line of each control, for duplicates
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    const auto fail = [&](const std::string &message) {
      error = file + ":" + std::to_string(lineNumber) + ": " + message;
      return false;
    };
    if (line.find('\0') != std::string_view::npos)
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
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (controls[i].id == c.id)
        return fail("control \"" + c.id + "\" already given on line " + std::to_string(firstLine[i]));
    controls.push_back(std::move(c));
    firstLine.push_back(lineNumber);
  }
  return true;
}

bool loadLayout(const std::string &file, std::vector<control> &controls, std::string &error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) {
    error = file + ": cannot read: it is a directory";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot read: " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = file + ": cannot read: " + std::strerror(errno);
    return false;
  }
  return parseLayout(text.str(), file, controls, error);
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
