// Reading what the user names (a session, a panel layout) whole: a regular file within a size
// limit, or standard input within the same limit, with the reason when it cannot be read. Nothing
// else is opened in a way that could wait (a FIFO), and nothing larger is ever held in memory (a
// device such as /dev/zero, a huge sparse file).
#ifndef VORN_HOST_FILE_TEXT_H
#define VORN_HOST_FILE_TEXT_H

#include <cstdint>
#include <string>

namespace vorn_host {

// The most a text file read here may hold: 16 MiB, far beyond any session or layout written by hand
// or by a tool, and small enough that a wrong file cannot exhaust memory.
constexpr std::uintmax_t text_file_limit = 16u * 1024u * 1024u;

// Reads the file at `path` into `text`. False, with the reason in `reason` ("it is a directory", "it
// is not a regular file (a FIFO)", "it is larger than 16 MiB...", or the system's text of the error),
// when it is not a regular file, is larger than `limit`, or cannot be opened or read to its end.
bool readFileText(const std::string &path, std::string &text, std::string &reason,
                  std::uintmax_t limit = text_file_limit);

// The same for standard input, whatever it is (a terminal, a pipe, a file), within `limit`.
bool readStandardInput(std::string &text, std::string &reason, std::uintmax_t limit = text_file_limit);

} // namespace vorn_host

#endif
