#include "cli/staged_files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vorn_host {

namespace fs = std::filesystem;

namespace {

// Holds the signals that would end the process part-way (Ctrl-C, a terminal hang-up, kill, timers)
// from construction to destruction, and makes a file-size limit an error of the write.
class held_signals {
public:
  held_signals() {
#ifdef _WIN32
    SetConsoleCtrlHandler(nullptr, TRUE);
#else
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t all;
    sigfillset(&all);
    // Faults the code itself raises are never held: they would be fatal anyway.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
      sigdelset(&all, fault);
    sigprocmask(SIG_BLOCK, &all, &previous_);
#endif
  }
  ~held_signals() {
#ifdef _WIN32
    SetConsoleCtrlHandler(nullptr, FALSE);
#else
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
#endif
  }
  held_signals(const held_signals &) = delete;
  held_signals &operator=(const held_signals &) = delete;

private:
#ifndef _WIN32
  sigset_t previous_;
#endif
};

unsigned long processId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

// Moves the file `from` to `to`, which must not exist: an existing file is never replaced.
bool placeFile(const fs::path &from, const fs::path &to, std::string &error) {
#ifdef _WIN32
  if (MoveFileExW(from.c_str(), to.c_str(), 0))
    return true;
  error = "cannot move into place " + to.string() + ": " + std::system_category().message(GetLastError());
  return false;
#else
  // A hard link fails where a file of that name is there, however it came; the staged name goes with
  // the staging folder. A file system without hard links gets a rename after a last look.
  if (link(from.c_str(), to.c_str()) == 0)
    return true;
  int cause = errno;
  if (cause == EPERM || cause == EOPNOTSUPP || cause == ENOSYS) {
    std::error_code code;
    if (!fs::exists(fs::symlink_status(to, code)) && std::rename(from.c_str(), to.c_str()) == 0)
      return true;
    cause = fs::exists(fs::symlink_status(to, code)) ? EEXIST : errno;
  }
  error = "cannot move into place " + to.string() + ": " + std::strerror(cause);
  return false;
#endif
}

// Makes `folder` and any missing parents, recording those it made.
bool makeFolders(const fs::path &folder, std::vector<fs::path> &made, std::string &error) {
  std::error_code code;
  if (folder.empty() || fs::is_directory(folder, code))
    return true;
  if (fs::exists(fs::symlink_status(folder, code))) {
    error = folder.string() + " exists and is not a directory";
    return false;
  }
  if (!makeFolders(folder.parent_path(), made, error))
    return false;
  if (!fs::create_directory(folder, code) && !fs::is_directory(folder)) {
    error = "cannot make the directory " + folder.string() + ": " + code.message();
    return false;
  }
  made.push_back(folder);
  return true;
}

// Removes the folders this run made, deepest first, when they are empty.
void removeMade(std::vector<fs::path> made) {
  std::error_code ignored;
  std::sort(made.rbegin(), made.rend());
  for (const fs::path &folder : made)
    fs::remove(folder, ignored); // removes only an empty directory
}

bool writeFile(const fs::path &path, const std::string &text, std::string &error) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (out)
    return true;
  const int cause = errno;
  error = "cannot write " + path.string() +
          (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
  return false;
}

// The staged files moved into `folder`, which exists: file by file, none replaced; undone on failure.
bool placeFiles(const fs::path &staging, const fs::path &folder, const std::vector<staged_file> &files,
                std::vector<fs::path> &made, std::string &error) {
  std::vector<fs::path> placed;
  for (const staged_file &f : files) {
    const fs::path to = folder / f.relative;
    if (!makeFolders(to.parent_path(), made, error) || !placeFile(staging / f.relative, to, error)) {
      std::error_code ignored;
      for (const fs::path &p : placed)
        fs::remove(p, ignored);
      return false;
    }
    placed.push_back(to);
  }
  return true;
}

} // namespace

bool writeStaged(const fs::path &folder, const std::vector<staged_file> &files, std::string &error) {
  std::error_code code;
  const fs::path target = fs::absolute(folder, code).lexically_normal();
  const fs::path name = target.has_filename() ? target.filename() : target.parent_path().filename();
  const fs::path parent = target.has_filename() ? target.parent_path() : target.parent_path().parent_path();
  held_signals held;
  std::vector<fs::path> made;
  if (!makeFolders(parent, made, error))
    return false;
  const bool exists = fs::exists(fs::symlink_status(target, code));
  if (exists && !fs::is_directory(target, code)) {
    error = target.string() + " exists and is not a directory";
    return false;
  }
  // A name no other folder has: one left by a killed run of the same process number is kept as it is.
  // Into a folder that exists, whose parent cannot be written, the files are staged inside it.
  const std::string stagingName = "." + name.string() + ".vorn-new-" + std::to_string(processId());
  fs::path staging;
  fs::path beside = parent;
  for (unsigned attempt = 0;;) {
    staging = beside / (stagingName + (attempt > 0 ? "-" + std::to_string(attempt) : std::string()));
    if (fs::create_directory(staging, code))
      break;
    if (code == std::errc::permission_denied && exists && beside == parent) {
      beside = target;
      continue;
    }
    if (code || ++attempt > 100) {
      error = "cannot make the staging directory " + staging.string() + ": " + code.message();
      removeMade(made);
      return false;
    }
  }
  bool ok = true;
  std::vector<fs::path> inStaging;
  for (const staged_file &f : files) {
    const fs::path path = staging / f.relative;
    if (!(ok = makeFolders(path.parent_path(), inStaging, error) && writeFile(path, f.text, error)))
      break;
  }
  if (ok && !exists) {
    fs::rename(staging, target, code);
    if ((ok = !code))
      return true;
    error = "cannot move " + staging.string() + " to " + target.string() + ": " + code.message();
  } else if (ok) {
    ok = placeFiles(staging, target, files, made, error);
  }
  fs::remove_all(staging, code);
  if (!ok)
    removeMade(made);
  return ok;
}

} // namespace vorn_host
