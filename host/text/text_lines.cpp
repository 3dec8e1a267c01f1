/*
 * Walks a text by shortening a view of it, without copying, so the text must outlive both the
 * reader and the lines it gives.
 */
#include "text/text_lines.h"

namespace vorn_host {

namespace {
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
}

text_lines::text_lines(std::string_view text) : rest_(text) {
  if (rest_.substr(0, byte_order_mark.size()) == byte_order_mark)
    rest_.remove_prefix(byte_order_mark.size());
}

bool text_lines::next(std::string_view &line) {
  // A final LF adds no empty line: "a\n\nb\n" gives a, an empty line and b.
  if (rest_.empty())
    return false;
  ++number_;
  const std::size_t end = rest_.find('\n');
  line = rest_.substr(0, end);
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return true;
}

bool holdsNul(std::string_view line) { return line.find('\0') != std::string_view::npos; }

} // namespace vorn_host
