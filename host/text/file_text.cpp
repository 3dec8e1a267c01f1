#include "text/file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vorn_host {

namespace {
bool readAll(std::FILE *in, std::string &text, std::string &reason) {
  text.clear();
  char buffer[65536];
  for (;;) {
    errno = 0;
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    text.append(buffer, n);
    if (n < sizeof buffer)
      break;
  }
  if (std::ferror(in)) {
    reason = errno != 0 ? std::strerror(errno) : "a read error";
    return false;
  }
  return true;
}
} // namespace

bool readFileText(const std::string &path, std::string &text, std::string &reason) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    reason = "it is a directory";
    return false;
  }
  std::FILE *in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  const bool read = readAll(in, text, reason);
  std::fclose(in);
  return read;
}

bool readStandardInput(std::string &text, std::string &reason) { return readAll(stdin, text, reason); }

} // namespace vorn_host
