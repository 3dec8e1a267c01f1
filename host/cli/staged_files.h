// Writes a set of files into a folder all at once or not at all: they are written into a staging
// folder beside it and then moved into place. While that runs the process's asynchronous signals are
// held (delivered once it is done or undone) and a file-size limit is an error, not a kill, so an
// interrupted run leaves nothing that a retry finds in its way; only SIGKILL or a power cut can leave
// the staging folder (".NAME.vorn-new-PID", beside the target), never a file in the target.
#ifndef VORN_HOST_CLI_STAGED_FILES_H
#define VORN_HOST_CLI_STAGED_FILES_H

#include <filesystem>
#include <string>
#include <vector>

namespace vorn_host {

struct staged_file {
  std::filesystem::path relative; // inside the target folder
  std::string text;
};

// Writes `files` into `folder` (made, with its missing parents, when it is not there). In a folder
// that exists, no file is ever replaced. False with the reason, everything undone, on any failure.
bool writeStaged(const std::filesystem::path &folder, const std::vector<staged_file> &files,
                 std::string &error);

} // namespace vorn_host

#endif
