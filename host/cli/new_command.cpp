#include "cli/new_command.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <system_error>
#include <vector>

#include "cli/project_templates.h"

namespace vorn_host {

namespace fs = std::filesystem;

namespace {
// The names the template is written with.
const char *const template_class = "NewComponent";
const char *const template_stem = "new_component";
const char *const template_guard = "NEW_COMPONENT";

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isKeyword(const std::string &word) {
  static const std::set<std::string> keywords = {
      "alignas",     "alignof",   "and",        "and_eq",    "asm",      "auto",         "bitand",
      "bitor",       "bool",      "break",      "case",      "catch",    "char",         "char16_t",
      "char32_t",    "char8_t",   "class",      "compl",     "concept",  "const",        "consteval",
      "constexpr",   "constinit", "const_cast", "continue",  "co_await", "co_return",    "co_yield",
      "decltype",    "default",   "delete",     "do",        "double",   "dynamic_cast", "else",
      "enum",        "explicit",  "export",     "extern",    "false",    "float",        "for",
      "friend",      "goto",      "if",         "inline",    "int",      "long",         "mutable",
      "namespace",   "new",       "noexcept",   "not",       "not_eq",   "nullptr",      "operator",
      "or",          "or_eq",     "private",    "protected", "public",   "register",     "reinterpret_cast",
      "requires",    "return",    "short",      "signed",    "sizeof",   "static",       "static_assert",
      "static_cast", "struct",    "switch",     "template",  "this",     "thread_local", "throw",
      "true",        "try",       "typedef",    "typeid",    "typename", "union",        "unsigned",
      "using",       "virtual",   "void",       "volatile",  "wchar_t",  "while",        "xor",
      "xor_eq"};
  return keywords.count(word) > 0;
}

// Global names the helper's headers declare, which a component's class cannot take.
bool isHelperName(const std::string &name) {
  static const std::set<std::string> names = {"control_notice", "parent_notice", "record_notice",
                                              "control_record", "script_message"};
  return names.count(name) > 0 || name.compare(0, 4, "vorn") == 0;
}

// "MyCounter" -> "my_counter", "HTTPPanel" -> "http_panel", "Counter2" -> "counter2": a '_' before a
// capital that follows a small letter, or that begins a word after capitals or digits.
std::string snakeCase(const std::string &name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (isUpper(c) && i > 0) {
      const char before = name[i - 1];
      const bool nextSmall = i + 1 < name.size() && isLower(name[i + 1]);
      if (isLower(before) || ((isUpper(before) || isDigit(before)) && nextSmall))
        out += '_';
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string upperCase(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void writeNewUsage(std::ostream &out) {
  out << "Usage: vorn-host new NAME [DIR]\n"
         "  Writes a component project for the component class NAME into DIR (default: NAME): its\n"
         "  CMakeLists.txt, a header and a source with every handler a component writes, its panel\n"
         "  layout, a session with expectations and a README. It builds against the installed package\n"
         "  and passes its tests (the session and vorn-host check) as it is.\n"
         "  NAME: letters, digits and '_', beginning with a letter (e.g. Counter, MyPanel); its files\n"
         "  are named in lower case with '_' between words (my_panel.h).\n"
         "  Existing files are never overwritten: when one is there, nothing is written.\n"
         "Exit status: 0 when written, 2 when nothing was written (bad arguments, a file that exists,\n"
         "a directory that cannot be written).\n";
}

int usageError(const std::string &text) {
  std::cerr << "vorn-host new: " << text << "\nsee: vorn-host new --help\n";
  return exit_bad_input;
}

// The installed package's prefix, when this vorn-host is the package's (PREFIX/bin/vorn-host), for
// the next steps printed; empty when not known.
std::string packagePrefix() {
#ifdef __linux__
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error || self.parent_path().filename() != "bin")
    return std::string();
  const fs::path prefix = self.parent_path().parent_path();
  for (const char *lib : {"lib", "lib64", "lib32"})
    if (fs::exists(prefix / lib / "cmake" / "vorn_script_helper" / "vorn_script_helperConfig.cmake", error))
      return prefix.string();
#endif
  return std::string();
}

struct planned_file {
  fs::path path;
  std::string text;
};

// Removes what this run wrote: the files, then the directories it made, deepest first, when empty.
void undo(const std::vector<fs::path> &files, std::vector<fs::path> directories) {
  std::error_code ignored;
  for (const fs::path &file : files)
    fs::remove(file, ignored);
  std::sort(directories.rbegin(), directories.rend());
  for (const fs::path &directory : directories)
    fs::remove(directory, ignored); // removes only an empty directory
}

// Makes `directory` and any missing parents, recording those it made.
bool makeDirectories(const fs::path &directory, std::vector<fs::path> &made, std::string &error) {
  std::error_code code;
  if (directory.empty() || fs::is_directory(directory, code))
    return true;
  if (fs::exists(fs::symlink_status(directory, code))) {
    error = directory.string() + " exists and is not a directory";
    return false;
  }
  if (!makeDirectories(directory.parent_path(), made, error))
    return false;
  if (!fs::create_directory(directory, code) && !fs::is_directory(directory)) {
    error = "cannot make the directory " + directory.string() + ": " + code.message();
    return false;
  }
  made.push_back(directory);
  return true;
}
} // namespace

bool makeProjectNames(const std::string &className, project_names &names, std::string &reason) {
  if (className.empty() || !(isUpper(className[0]) || isLower(className[0]))) {
    reason = "the name must begin with a letter";
  } else if (!std::all_of(className.begin(), className.end(),
                          [](char c) { return isUpper(c) || isLower(c) || isDigit(c) || c == '_'; })) {
    reason = "the name may hold only letters, digits and '_'";
  } else if (className.find("__") != std::string::npos) {
    reason = "a name with \"__\" is reserved in C++";
  } else if (className.size() > 64) {
    reason = "the name is longer than 64 characters";
  } else if (isKeyword(className)) {
    reason = "\"" + className + "\" is a C++ keyword";
  } else if (isHelperName(className)) {
    reason = "\"" + className +
             "\" is taken by the helper's headers (they declare control_notice, "
             "parent_notice, record_notice, control_record, script_message and vorn... names)";
  } else {
    names.className = className;
    names.fileStem = snakeCase(className);
    names.guard = upperCase(names.fileStem);
    return true;
  }
  reason = "bad component name \"" + className + "\": " + reason;
  return false;
}

std::string withProjectNames(const std::string &text, const project_names &names) {
  const std::pair<std::string, const std::string *> replacements[] = {
      {template_class, &names.className}, {template_stem, &names.fileStem}, {template_guard, &names.guard}};
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    bool replaced = false;
    for (const auto &r : replacements) {
      if (text.compare(at, r.first.size(), r.first) == 0) {
        out += *r.second;
        at += r.first.size();
        replaced = true;
        break;
      }
    }
    if (!replaced)
      out += text[at++];
  }
  return out;
}

int new_main(int argc, char **argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      writeNewUsage(std::cout);
      return exit_passed;
    }
    if (a.size() > 1 && a[0] == '-')
      return usageError("unknown option " + a);
    positional.push_back(a);
  }
  if (positional.empty())
    return usageError("no component name given");
  if (positional.size() > 2)
    return usageError("too many arguments: give NAME and at most one DIR");

  project_names names;
  std::string reason;
  if (!makeProjectNames(positional[0], names, reason))
    return usageError(reason);
  const fs::path directory = positional.size() == 2 ? fs::path(positional[1]) : fs::path(positional[0]);

  // Every file is planned, and every clash found, before anything is written.
  std::vector<planned_file> plan;
  std::vector<std::string> existing;
  std::set<fs::path> paths;
  for (unsigned i = 0; i < project_template_file_count; ++i) {
    const project_template_file &t = project_template_files[i];
    planned_file f{directory / fs::path(withProjectNames(t.path, names)).make_preferred(),
                   withProjectNames(std::string(t.text, t.size), names)};
    if (!paths.insert(f.path).second)
      return usageError("the name \"" + names.className + "\" would give two files " + f.path.string());
    std::error_code code;
    if (fs::exists(fs::symlink_status(f.path, code)))
      existing.push_back(f.path.string());
    plan.push_back(std::move(f));
  }
  if (!existing.empty()) {
    std::cerr << "vorn-host new: nothing written: these files exist already (remove them or choose "
                 "another directory):\n";
    for (const std::string &path : existing)
      std::cerr << "  " << path << "\n";
    return exit_bad_input;
  }

  std::vector<fs::path> madeDirectories, written;
  for (const planned_file &f : plan) {
    std::string error;
    if (!makeDirectories(f.path.parent_path(), madeDirectories, error)) {
      undo(written, madeDirectories);
      std::cerr << "vorn-host new: nothing written: " << error << "\n";
      return exit_bad_input;
    }
    std::ofstream out(f.path, std::ios::binary);
    out.write(f.text.data(), static_cast<std::streamsize>(f.text.size()));
    out.close();
    if (!out) {
      written.push_back(f.path); // it may have been made before the write failed
      undo(written, madeDirectories);
      std::cerr << "vorn-host new: nothing written: cannot write " << f.path.string() << "\n";
      return exit_bad_input;
    }
    written.push_back(f.path);
  }

  const std::string dir = directory.string();
  std::string prefix = packagePrefix();
  if (prefix.empty())
    prefix = "<the package's prefix>";
  std::cout << "vorn-host new: wrote the component " << names.className << " in " << dir << ":\n";
  for (const fs::path &path : written)
    std::cout << "  " << path.string() << "\n";
  std::cout << "Build it and run its tests:\n"
            << "  cmake -S " << dir << " -B " << dir << "/build -G Ninja -DCMAKE_BUILD_TYPE=Debug"
            << " -DCMAKE_PREFIX_PATH=" << prefix << "\n"
            << "  cmake --build " << dir << "/build && ctest --test-dir " << dir
            << "/build --output-on-failure\n";
  return exit_passed;
}

} // namespace vorn_host
