/*
 * Carries out one `new` run: the arguments become a set of names, the embedded templates are
 * filled with them in memory, and the result goes to writeStaged in one call. A refusal before
 * that call leaves the disk untouched. The order matters: makeProjectNames must accept the name
 * before a path is built from it, and names.docs must be set before the first withProjectNames
 * call. The plan serves twice, for the writing and for the list of files printed at the end.
 */
#include "cli/new_command.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <system_error>
#include <vector>

#include "cli/project_names.h"
#include "cli/project_templates.h"
#include "cli/staged_files.h"

namespace vorn_host {

namespace fs = std::filesystem;

namespace {
void writeNewUsage(std::ostream &out) {
  out << "Usage: vorn-host new NAME [DIR]\n"
         "  Writes a component project for the component class NAME into DIR (default: NAME): its\n"
         "  CMakeLists.txt, a header and a source with every handler a component writes, its panel\n"
         "  layout, a session with expectations and a README. It builds against the installed package\n"
         "  and passes its tests (the session and vorn-host check) as it is.\n"
         "  NAME: letters, digits and '_', beginning with a letter (e.g. Counter, MyPanel); its files\n"
         "  are named in lower case with '_' between words (my_panel.h). A name the project could not\n"
         "  build with is refused with the reason: a keyword, a macro of the compilers or their headers,\n"
         "  a name those headers declare, a header of the kit's, a target name CMake reserves.\n"
         "  Existing files are never overwritten: when one is there, nothing is written. The files are\n"
         "  written beside DIR first and moved into place: an interrupted run leaves none of them.\n"
         "Exit status: 0 when written, 2 when nothing was written (bad arguments, a file that exists,\n"
         "a directory that cannot be written).\n";
}

// Gives back the exit status besides printing, so a caller can leave new_main with `return
// newUsageError(...)`.
int newUsageError(const std::string &text) {
  std::cerr << "vorn-host new: " << text << "\nsee: vorn-host new --help\n";
  return exit_bad_input;
}

// The installed package's prefix, when this vorn-host is the package's (PREFIX/bin/vorn-host), for
// the next steps printed; empty when not known.
std::string packagePrefix() {
#ifdef __linux__
  std::error_code error;
  // The link gives the program's full path however it was started. With a binary folder called
  // bin, /opt/kit/bin/vorn-host gives the prefix /opt/kit.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  const fs::path bin = VORN_INSTALL_BINDIR;
  if (error || self.parent_path().filename() != bin.filename())
    return std::string();
  const fs::path prefix = self.parent_path().parent_path();
  // A folder of the right name is no proof of an installed package, so the prefix counts only when
  // it holds the CMake config file. Passing `error` keeps an unreadable folder from throwing.
  for (const char *lib : {"lib", "lib64", "lib32"})
    if (fs::exists(prefix / lib / "cmake" / "vorn_script_helper" / "vorn_script_helperConfig.cmake", error))
      return prefix.string();
#endif
  return std::string();
}

} // namespace

int new_main(int argc, char **argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      writeNewUsage(std::cout);
      return exit_passed;
    }
    // A lone "-" is a positional argument; as NAME it is refused later, since it does not begin
    // with a letter.
    if (a.size() > 1 && a[0] == '-')
      return newUsageError("unknown option " + a);
    positional.push_back(a);
  }
  if (positional.empty())
    return newUsageError("no component name given");
  if (positional.size() > 2)
    return newUsageError("too many arguments: give NAME and at most one DIR");

  project_names names;
  std::string reason;
  if (!makeProjectNames(positional[0], names, reason))
    return newUsageError(reason);
  const fs::path directory = positional.size() == 2 ? fs::path(positional[1]) : fs::path(positional[0]);

  std::string prefix = packagePrefix();
  // makeProjectNames does not touch docs, so it is filled here. An empty value would make the
  // token vanish from the text, hence the placeholder.
  names.docs = (prefix.empty() ? std::string("<the package's prefix>") : prefix) + "/" VORN_INSTALL_DOCDIR;

  // Every file is planned, and every clash found, before anything is written; two files whose
  // names differ only in case are one file on Windows and macOS.
  std::vector<staged_file> plan;
  std::vector<std::string> existing;
  std::set<std::string> paths;
  for (unsigned i = 0; i < project_template_file_count; ++i) {
    const project_template_file &t = project_template_files[i];
    // The path gets the same replacement as the text, so the names that files use for each other
    // keep matching. The text is taken by its size, not up to a zero byte.
    staged_file f{fs::path(withProjectNames(t.path, names)).make_preferred(),
                  withProjectNames(std::string(t.text, t.size), names)};
    // The key has '/' between folders on every platform: src/Foo.h and src/foo.h both give
    // src/foo.h, and the second insert fails.
    if (!paths.insert(lowerCase(f.relative.generic_string())).second)
      return newUsageError("the name \"" + names.className + "\" would give two files " +
                           (directory / f.relative).string());
    std::error_code code;
    // symlink_status looks at the link itself, so a dangling symlink counts as existing too.
    if (fs::exists(fs::symlink_status(directory / f.relative, code)))
      existing.push_back((directory / f.relative).string());
    plan.push_back(std::move(f));
  }
  if (!existing.empty()) {
    std::cerr << "vorn-host new: nothing written: these files exist already (remove them or choose "
                 "another directory):\n";
    for (const std::string &path : existing)
      std::cerr << "  " << path << "\n";
    return exit_bad_input;
  }
  std::string error;
  if (!writeStaged(directory, plan, error)) {
    std::cerr << "vorn-host new: nothing written: " << error << "\n";
    return exit_bad_input;
  }

  // The commands repeat DIR as it was given: a relative one holds only from the folder this run
  // was started in.
  const std::string dir = directory.string();
  if (prefix.empty())
    prefix = "<the package's prefix>";
  std::cout << "vorn-host new: wrote the component " << names.className << " in " << dir << ":\n";
  for (const staged_file &f : plan)
    std::cout << "  " << (directory / f.relative).string() << "\n";
  std::cout << "Build it and run its tests:\n"
            << "  cmake -S " << dir << " -B " << dir << "/build -G Ninja -DCMAKE_BUILD_TYPE=Debug"
            << " -DCMAKE_PREFIX_PATH=" << prefix << "\n"
            << "  cmake --build " << dir << "/build && ctest --test-dir " << dir
            << "/build --output-on-failure\n";
  return exit_passed;
}

} // namespace vorn_host
