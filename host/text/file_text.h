// Reading a whole text file, or standard input, with the reason when it cannot be read.
#ifndef VORN_HOST_FILE_TEXT_H
#define VORN_HOST_FILE_TEXT_H

#include <string>

namespace vorn_host {

// Reads the file at `path` into `text`. False, with the reason in `reason` ("it is a directory" or
// the system's text of the error), when it cannot be opened or read to its end.
bool readFileText(const std::string &path, std::string &text, std::string &reason);

// The same for standard input.
bool readStandardInput(std::string &text, std::string &reason);

} // namespace vorn_host

#endif
