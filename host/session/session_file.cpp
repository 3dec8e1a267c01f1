/*
 * Turns a session file or standard input into parsed steps, keeping the failures in the returned
 * value: a failed read leaves one message and skips parsing, while faults in single lines gather
 * in a list that is printed only on request.
 */
#include "session/session_file.h"

#include "text/file_text.h"

namespace vorn_host {

const char standard_input_name[] = "<stdin>";

bool isStandardInput(const std::string &file) { return file.empty() || file == "-"; }

bool readSessionFile(const std::string &file, std::string &text, std::string &error) {
  const bool standardInput = isStandardInput(file);
  std::string reason;
  if (standardInput ? readStandardInput(text, reason) : readFileText(file, text, reason))
    return true;
  // An empty `file` would leave the message starting with a bare colon, so it goes by "<stdin>".
  error =
      (standardInput ? std::string(standard_input_name) : file) + ": cannot read the session file: " + reason;
  return false;
}

void session_file::writeErrors(std::ostream &out, const std::string &program) const {
  if (!unreadable.empty())
    out << program << ": " << unreadable << '\n';
  for (const std::string &e : errors)
    out << e << '\n';
}

session_file readSession(const std::string &file, const std::string &path) {
  session_file read;
  std::string text;
  if (readSessionFile(file, text, read.unreadable))
    read.steps = parseSession(text, isStandardInput(file) ? standard_input_name : file, path, read.errors);
  return read;
}

} // namespace vorn_host
