// The lines of a host text file (a session or a panel layout): a line ends at LF, a CR before it is
// dropped, and a UTF-8 byte-order mark at the very start is skipped (editors put it there unseen).
#ifndef VORN_HOST_TEXT_LINES_H
#define VORN_HOST_TEXT_LINES_H

#include <string_view>

namespace vorn_host {

class text_lines {
public:
  explicit text_lines(std::string_view text);
  // The next line without its end; false when there is none.
  bool next(std::string_view &line);
  // The number of the line last given, from 1.
  int number() const { return number_; }

private:
  std::string_view rest_;
  int number_ = 0;
};

// The reason a line holding a NUL byte is refused: texts cross the boundary NUL-terminated, so the
// rest of the line would never arrive.
bool holdsNul(std::string_view line);

} // namespace vorn_host

#endif
