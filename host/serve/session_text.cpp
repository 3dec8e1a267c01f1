#include "serve/session_text.h"

#include "text/text_escape.h"

namespace vorn_host {

bool sessionText(std::string_view text, std::string_view path, std::string &out) {
  out.clear();
  for (;;) {
    const std::size_t at = path.empty() ? std::string_view::npos : text.find(path);
    const std::string_view piece = text.substr(0, at);
    if (piece.find("${") != std::string_view::npos)
      return false;
    const std::string quoted = quote(piece);
    out.append(quoted, 1, quoted.size() - 2);
    if (at == std::string_view::npos)
      break;
    out += "${path}";
    text.remove_prefix(at + path.size());
  }
  // The parser drops spaces around the rest of a line: spaces that count are written as \x20.
  if (!out.empty() && out.front() == ' ')
    out.replace(0, 1, "\\x20");
  if (!out.empty() && out.back() == ' ')
    out.replace(out.size() - 1, 1, "\\x20");
  return true;
}

} // namespace vorn_host
