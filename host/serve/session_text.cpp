#include "serve/session_text.h"

#include "text/text_escape.h"

namespace vorn_host {

namespace {
// One piece between occurrences of the path.
std::string escapedPiece(std::string_view piece) {
  const std::string quoted = quote(piece);
  std::string body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '$' && i + 1 < body.size() && body[i + 1] == '{')
      out += "\\x24";
    else
      out += body[i];
  }
  return out;
}
} // namespace

std::string sessionText(std::string_view text, std::string_view path) {
  std::string out;
  for (;;) {
    const std::size_t at = path.empty() ? std::string_view::npos : text.find(path);
    out += escapedPiece(text.substr(0, at));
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
  return out;
}

} // namespace vorn_host
