// Session files as every command reads them (run, serve --session, check --session and the checker's
// inputs): through host/text's bounded file reading, then parsed, with one message a fault.
#ifndef VORN_HOST_SESSION_FILE_H
#define VORN_HOST_SESSION_FILE_H

#include <ostream>
#include <string>
#include <vector>

#include "session/session.h"

namespace vorn_host {

// The name a session read from standard input goes by in messages.
extern const char standard_input_name[]; // "<stdin>"

// Whether `file` names standard input: "-", or nothing.
bool isStandardInput(const std::string &file);

// Reads a session file's text; `file` "-" or empty is standard input. False, with "FILE: cannot read
// the session file: REASON" in `error` (FILE "<stdin>" for standard input), when it cannot be read.
bool readSessionFile(const std::string &file, std::string &text, std::string &error);

// A session file read and parsed: its steps, or why they cannot be used.
struct session_file {
  std::vector<session_step> steps;
  std::string unreadable;          // "FILE: cannot read the session file: REASON"; empty when read
  std::vector<std::string> errors; // "FILE:LINE: reason", one a bad line
  bool usable() const { return unreadable.empty() && errors.empty(); }
  // Each fault on a line of its own: the unreadable file after "PROGRAM: ", the bad lines as they are.
  void writeErrors(std::ostream &out, const std::string &program) const;
};

// Reads the session `file` (as readSessionFile) and parses it, `path` standing for ${path}.
session_file readSession(const std::string &file, const std::string &path);

} // namespace vorn_host

#endif
