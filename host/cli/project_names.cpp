/*
 * Decides whether a class name can be used for a project, derives the other names from it, and
 * puts them into the template's text. makeProjectNames checks the spelling first, then builds the
 * file stem and the guard, and lets clash look all three up in the keyword, CMake, Windows and
 * header tables and in the template's own code. withProjectNames later replaces the tokens of
 * template_names; the same table tells templateIdentifiers which words to leave out, so a token
 * added there affects both.
 */
#include "cli/project_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <utility>

#include "cli/project_templates.h"
#include "cli/reserved_names.h"

namespace vorn_host {

namespace {
// The names the template is written with; the docs' token first, since it begins with the guard's.
const std::pair<const char *, std::string project_names::*> template_names[] = {
    {"NEW_COMPONENT_DOCS", &project_names::docs},
    {"NewComponent", &project_names::className},
    {"new_component", &project_names::fileStem},
    {"NEW_COMPONENT", &project_names::guard}};

// Plain range tests, so the answer does not depend on the locale and a byte outside ASCII is never
// a letter.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return isUpper(c) || isLower(c) || isDigit(c) || c == '_'; }

std::string upperCase(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The match is exact in case: "class" is refused here, "Class" is not.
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

// The target names CMake's generators and CTest's dashboard make: the project's one target, named
// after the class, cannot take them. The rules of Makefiles and Ninja match exactly; the IDE
// generators' projects are files, so on a case-insensitive file system INSTALL clashes with Install.
std::string reservedTarget(const std::string &name) {
  static const std::set<std::string> rules = {
      "all",     "clean",          "help",       "install",       "test",
      "package", "package_source", "edit_cache", "rebuild_cache", "list_install_components",
      "depend",  "preinstall"};
  static const char *const projects[] = {"ALL_BUILD", "ZERO_CHECK", "INSTALL", "RUN_TESTS", "PACKAGE"};
  static const char *const models[] = {"Experimental", "Nightly", "Continuous", "NightlyMemoryCheck"};
  static const char *const steps[] = {"",     "Start",    "Update",   "Configure", "Build",
                                      "Test", "Coverage", "MemCheck", "Submit"};
  if (rules.count(name) > 0)
    return "CMake reserves the target name \"" + name + "\"";
  // Both sides are lowered, so "Install" and "Zero_Check" are caught. The exact spelling "install"
  // has already been answered by the rules above.
  for (const char *p : projects)
    if (lowerCase(name) == lowerCase(p))
      return "CMake's IDE generators make a target " + std::string(p) +
             ", the same file name on a case-insensitive file system";
  // Joins each model with each step: "Nightly" and "Start" give NightlyStart, and the empty step
  // gives the bare model, Nightly.
  for (const char *m : models)
    for (const char *s : steps)
      if (name == std::string(m) + s)
        return "include(CTest), in the project's CMakeLists.txt, makes a target \"" + name + "\"";
  return std::string();
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 name devices in every folder on Windows, whatever
// the case and the extension: no file can be called con.h or Con.dll.
bool isWindowsDevice(const std::string &name) {
  const std::string n = lowerCase(name);
  if (n == "con" || n == "prn" || n == "aux" || n == "nul")
    return true;
  // COM1 and lpt9 match; COM0 and COM10 do not, the one for its digit, the other for its length.
  return n.size() == 4 && (n.compare(0, 3, "com") == 0 || n.compare(0, 3, "lpt") == 0) && n[3] >= '1' &&
         n[3] <= '9';
}

// The binary search relies on the table being in strcmp order, the order its comparison uses.
// lower_bound gives the first entry not less than `name`, which may be a different name or the
// end, so both are checked before it is returned.
const reserved_name *findReserved(const std::string &name) {
  const reserved_name *end = reserved_names + reserved_name_count;
  const reserved_name *at =
      std::lower_bound(reserved_names, end, name, [](const reserved_name &r, const std::string &n) {
        return std::strcmp(r.name, n.c_str()) < 0;
      });
  return at != end && name == at->name ? at : nullptr;
}

// The kit's header that `header` would shadow in a project's folder, compared without case as the file
// systems of Windows and macOS compare; empty when none.
std::string shadowedHeader(const std::string &header) {
  // Returns the kit's own spelling, for the message. A class VornString has the header
  // vorn_string.h, so it is this check that finds a kit header of that name: the "vorn" test in
  // clash is exact in case.
  for (unsigned i = 0; i < kit_header_count; ++i)
    if (lowerCase(kit_header_names[i]) == lowerCase(header))
      return kit_header_names[i];
  return std::string();
}

// The identifiers of the template's C++ code, outside comments, literals and preprocessor lines, and
// other than the template's own names: the class cannot share a name with them.
const std::set<std::string> &templateIdentifiers() {
  // A small scanner goes over the embedded .h and .cpp files once, at the first call, and the set
  // is kept for later ones. Each branch must move `at` forward, or the loop would not end.
  static const std::set<std::string> words = [] {
    std::set<std::string> found;
    for (unsigned i = 0; i < project_template_file_count; ++i) {
      const std::string path = project_template_files[i].path;
      const std::string ext = path.substr(path.find_last_of('.') + 1);
      if (ext != "h" && ext != "cpp")
        continue;
      const std::string text(project_template_files[i].text, project_template_files[i].size);
      // Blanks leave this set, so an indented # still begins a preprocessor line; any code or
      // literal before the # clears it.
      bool lineStart = true;
      for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\n') {
          lineStart = true;
          ++at;
        } else if (c == ' ' || c == '\t') {
          ++at;
        } else if (lineStart && c == '#') {
          // Stops at the line end without taking it, so that the '\n' branch sets lineStart again.
          // On a last line without one, npos is cut to the size.
          at = std::min(text.find('\n', at), text.size());
        } else if (text.compare(at, 2, "//") == 0) {
          at = std::min(text.find('\n', at), text.size());
        } else if (text.compare(at, 2, "/*") == 0) {
          at = std::min(text.find("*/", at + 2), text.size() - 2) + 2;
        } else if (c == '"' || c == '\'') {
          lineStart = false;
          // A backslash skips the character after it, so \" does not end the string.
          for (++at; at < text.size() && text[at] != c; ++at)
            if (text[at] == '\\')
              ++at;
          ++at;
        } else if (isWordChar(c)) {
          lineStart = false;
          const std::size_t begin = at;
          while (at < text.size() && isWordChar(text[at]))
            ++at;
          // A number is read as one word and dropped for its first digit: 0x1F does not leave x1F
          // behind as an identifier.
          const std::string word = text.substr(begin, at - begin);
          // A word that contains a token is renamed with the project, so its template spelling is
          // no clash: NewComponentBase would become CounterBase.
          const bool templateName =
              std::any_of(std::begin(template_names), std::end(template_names),
                          [&](const auto &t) { return word.find(t.first) != std::string::npos; });
          if (!isDigit(word[0]) && !templateName)
            found.insert(word);
        } else {
          lineStart = false;
          ++at;
        }
      }
    }
    return found;
  }();
  return words;
}

// "MyCounter" -> "my_counter", "HTTPPanel" -> "http_panel", "Counter2" -> "counter2": a '_' before a
// capital that follows a small letter, or that begins a word after capitals or digits.
std::string snakeCase(const std::string &name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (isUpper(c) && i > 0) {
      const char before = name[i - 1];
      // In "HTTPPanel" the second P follows a capital and has a small letter after it, so it
      // begins a word: http_panel. In "My_Panel" the P follows '_' and gets no second one, so
      // My_Panel and MyPanel share the stem my_panel.
      const bool nextSmall = i + 1 < name.size() && isLower(name[i + 1]);
      if (isLower(before) || ((isUpper(before) || isDigit(before)) && nextSmall))
        out += '_';
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Why a well-formed name cannot be taken, or empty.
std::string clash(const std::string &name, const std::string &stem, const std::string &guard) {
  // The tests run in turn and the first that matches gives the reason.
  const std::string quoted = "\"" + name + "\"";
  if (isKeyword(name))
    return quoted + " is a C++ keyword";
  const std::string target = reservedTarget(name);
  if (!target.empty())
    return "the project's library target is named after the class, and " + target;
  // Both are tested because they can differ: "cOn" has the stem c_on, but its library would still
  // be cOn.dll.
  if (isWindowsDevice(name) || isWindowsDevice(stem))
    return quoted + " names a device on Windows: its files (" + stem + ".h, " + name +
           ".dll) cannot be made there";
  if (name.compare(0, 4, "vorn") == 0)
    return quoted +
           " is taken by the helper's headers (they declare control_notice, parent_notice, record_notice, "
           "control_record, script_message and vorn... names)";
  const std::string header = shadowedHeader(stem + ".h");
  if (!header.empty())
    return "its header " + stem + ".h would shadow the kit's " + header +
           " (file names compared without case, as on Windows and macOS), which the project's sources "
           "include";
  // For Counter this looks up Counter and COUNTER_H. Only macros count here, since a declared name
  // that equals the guard does not disturb the preprocessor.
  for (const std::string &macro : {name, guard + "_H"}) {
    const reserved_name *r = findReserved(macro);
    if (r != nullptr && r->kind == reserved_kind::macro)
      return (macro == name ? quoted + " is a macro" : "its header guard " + macro + " is a macro") + " (" +
             r->why + "), which would replace it in the project's code where that is included";
  }
  // Macros have returned above, so an entry found here is a name declared at global scope.
  if (const reserved_name *r = findReserved(name))
    return quoted + " is taken: " + r->why + " and the class would clash with it";
  if (templateIdentifiers().count(name) > 0)
    return quoted + " is a name the project's own code uses (the component's sources or the base class's "
                    "commands), which the class would clash with";
  return std::string();
}
} // namespace

// The cast matters: tolower is undefined for a negative char, which a byte outside ASCII can be.
// Paths and names are compared through this, with both sides lowered.
std::string lowerCase(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// `names` is written only on success, and docs not even then. The spelling tests come first, so
// snakeCase and clash see only a non-empty name of ASCII letters, digits and '_'. 64 characters
// pass, 65 do not.
bool makeProjectNames(const std::string &className, project_names &names, std::string &reason) {
  if (className.empty() || !(isUpper(className[0]) || isLower(className[0]))) {
    reason = "the name must begin with a letter";
  } else if (!std::all_of(className.begin(), className.end(), isWordChar)) {
    reason = "the name may hold only letters, digits and '_'";
  } else if (className.find("__") != std::string::npos) {
    reason = "a name with \"__\" is reserved in C++";
  } else if (className.size() > 64) {
    reason = "the name is longer than 64 characters";
  } else {
    const std::string stem = snakeCase(className);
    // The guard comes from the stem, not from the class name, to keep the word breaks: MyPanel
    // gives my_panel, then MY_PANEL.
    const std::string guard = upperCase(stem);
    reason = clash(className, stem, guard);
    if (reason.empty()) {
      names.className = className;
      names.fileStem = stem;
      names.guard = guard;
      return true;
    }
  }
  reason = "bad component name \"" + className + "\": " + reason;
  return false;
}

// One pass from left to right; what was put in is not scanned again, so a class name that itself
// contains a token, such as MyNewComponent, is not replaced twice. Tokens match inside longer
// words too: NEW_COMPONENT_H becomes COUNTER_H.
std::string withProjectNames(const std::string &text, const project_names &names) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    bool replaced = false;
    // The first match in table order wins. Were the guard's token tried first, NEW_COMPONENT_DOCS
    // would come out as COUNTER_DOCS.
    for (const auto &t : template_names) {
      const std::size_t length = std::strlen(t.first);
      // Near the end, compare takes only the characters left, so a cut-off token does not match
      // and is copied as it is.
      if (text.compare(at, length, t.first) == 0) {
        out += names.*t.second;
        at += length;
        replaced = true;
        break;
      }
    }
    if (!replaced)
      out += text[at++];
  }
  return out;
}

} // namespace vorn_host
