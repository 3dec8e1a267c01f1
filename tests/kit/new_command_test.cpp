// vorn-host new: the names a project is written with, the files it writes, and that it never
// overwrites a file or leaves half a project behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/new_command.h"
#include "cli/project_templates.h"

namespace fs = std::filesystem;
using vorn_host::project_names;

namespace {
// Reads in binary so that comparisons see the exact bytes. A file that cannot be opened reads as
// an empty text.
std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The stream closes on return, so the text is on disk before the next
// command runs.
void writeFile(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs the command in this process and returns its exit status. "new" takes the place of the
// program name in argv[0]. The pointers are collected only after the insert, which may move the
// strings, and they stay valid because args outlives the call.
int runNew(std::vector<std::string> args) {
  args.insert(args.begin(), "new");
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  return vorn_host::new_main(static_cast<int>(argv.size()), argv.data());
}

// Lists what lies below the directory by relative path, with '/' as the separator on each
// platform. Subdirectories are entries too, so an empty one left behind would also show up in a
// comparison.
std::set<std::string> filesIn(const fs::path &directory) {
  std::set<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(directory))
    names.insert(fs::relative(entry.path(), directory).generic_string());
  return names;
}

#ifdef _WIN32
unsigned long processId() { return GetCurrentProcessId(); }
#else
unsigned long processId() { return static_cast<unsigned long>(getpid()); }
#endif

// Gives each test an empty directory of its own and removes it afterwards.
class NewCommand : public ::testing::Test {
protected:
  void SetUp() override {
    // Named by the process too: the same test of two build trees may run at once.
    root = fs::temp_directory_path() /
           ("vorn_new_test_" + std::to_string(processId()) + "_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An earlier run that was cut off may have left a directory of the same name, as process ids
    // are reused.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

// A capital starts a new word when it follows a lower-case letter, or when a lower-case letter
// follows it, as the second P in "HTTPPanel" does. The D in "Panel2D" has neither, so it stays
// joined, and an underscore already there is not doubled.
TEST(ProjectNames, FilesAndGuardFollowTheClassName) {
  const struct {
    const char *className, *stem, *guard;
  } cases[] = {
      {"Counter", "counter", "COUNTER"},
      {"MyCounter", "my_counter", "MY_COUNTER"},
      {"HTTPPanel", "http_panel", "HTTP_PANEL"},
      {"Panel2D", "panel2d", "PANEL2D"},
      {"My2Counter", "my2_counter", "MY2_COUNTER"},
      {"counter", "counter", "COUNTER"},
      {"Alarm_Panel", "alarm_panel", "ALARM_PANEL"},
      {"X", "x", "X"},
  };
  for (const auto &c : cases) {
    project_names names;
    std::string reason;
    ASSERT_TRUE(vorn_host::makeProjectNames(c.className, names, reason)) << c.className << ": " << reason;
    EXPECT_EQ(names.className, c.className);
    EXPECT_EQ(names.fileStem, c.stem) << c.className;
    EXPECT_EQ(names.guard, c.guard) << c.className;
  }
}

// Each reason is matched by a fragment, so the wording around it may change.
TEST(ProjectNames, RefusesNamesThatCannotBeAClass) {
  const struct {
    std::string name;
    const char *reason;
  } cases[] = {
      {"", "begin with a letter"},
      {"1Counter", "begin with a letter"},
      {"_Counter", "begin with a letter"},
      {"my-counter", "only letters, digits and '_'"},
      {"My Counter", "only letters"},
      {"Counter.h", "only letters"},
      {"My__Counter", "reserved"},
      {"class", "keyword"},
      {"export", "keyword"},
      {"vorn_string", "taken by the helper's headers"},
      {"vornPanel", "taken"},
      {"control_notice", "taken"},
      {std::string(65, 'a'), "longer than 64"},
  };
  for (const auto &c : cases) {
    project_names names;
    std::string reason;
    EXPECT_FALSE(vorn_host::makeProjectNames(c.name, names, reason)) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    // The refusal must also quote the name as it was given; for the empty name that is a bare pair
    // of quotes.
    EXPECT_NE(reason.find("\"" + c.name + "\""), std::string::npos) << reason;
  }
}

TEST(ProjectNames, ReplacesEachTemplateName) {
  // The fields in order: class name, file stem, include guard and documentation directory.
  project_names names{"MyCounter", "my_counter", "MY_COUNTER", "/opt/vorn/share/doc/vantrel"};
  // NEW_COMPONENT_DOCS begins with the guard's template name, so it has to be recognised as a
  // whole. Replacing the shorter name first would give "MY_COUNTER_DOCS" and lose the path.
  EXPECT_EQ(
      vorn_host::withProjectNames("`NEW_COMPONENT_DOCS/writing-a-component.md`, NEW_COMPONENT_H", names),
      "`/opt/vorn/share/doc/vantrel/writing-a-component.md`, MY_COUNTER_H");
  // Names are replaced inside longer words as well, so NewComponents becomes MyCounters. The match
  // is case-sensitive, which leaves newComponent alone.
  EXPECT_EQ(
      vorn_host::withProjectNames(
          "#ifndef NEW_COMPONENT_H // new_component.h: NewComponent, NewComponents; newComponent", names),
      "#ifndef MY_COUNTER_H // my_counter.h: MyCounter, MyCounters; newComponent");
  EXPECT_EQ(vorn_host::withProjectNames("", names), "");
}

// The embedded files are the template folder's, byte for byte, and the whole folder is there.
TEST(ProjectTemplates, AreTheTemplateFolderByteForByte) {
  std::set<std::string> embedded;
  for (unsigned i = 0; i < vorn_host::project_template_file_count; ++i) {
    const vorn_host::project_template_file &t = vorn_host::project_template_files[i];
    embedded.insert(t.path);
    // The text is built from its stored size, so a length that is off by one byte fails here.
    EXPECT_EQ(std::string(t.text, t.size), readFile(fs::path(TEMPLATE_DIR) / t.path)) << t.path;
  }
  // The loop above checks only embedded files; comparing the sets also catches a template that was
  // added to the folder but not embedded.
  EXPECT_EQ(embedded, filesIn(TEMPLATE_DIR));
}

TEST_F(NewCommand, WritesAProjectNamedAfterTheComponent) {
  const fs::path project = root / "counter";
  ASSERT_EQ(runNew({"Counter", project.string()}), vorn_host::exit_passed);
  EXPECT_EQ(filesIn(project),
            (std::set<std::string>{".gitignore", "CMakeLists.txt", "README.md", "counter.cpp", "counter.h",
                                   "counter.session", "export.cpp", "p1.vorn_ui"}));
  for (const std::string &file : filesIn(project)) {
    const std::string text = readFile(project / file);
    // The three spellings the templates use. The last one also finds a NEW_COMPONENT_DOCS or an
    // include guard that was left unreplaced.
    for (const char *name : {"NewComponent", "new_component", "NEW_COMPONENT"})
      EXPECT_EQ(text.find(name), std::string::npos) << file << " still names " << name;
  }
  const std::string header = readFile(project / "counter.h");
  EXPECT_NE(header.find("#ifndef COUNTER_H"), std::string::npos);
  EXPECT_NE(header.find("class Counter : public vorn_script_helper"), std::string::npos);
  EXPECT_NE(readFile(project / "CMakeLists.txt")
                .find("vorn_add_component(Counter SOURCES counter.cpp export.cpp LAYOUTS p1.vorn_ui)"),
            std::string::npos);
  EXPECT_NE(readFile(project / "export.cpp").find("VORN_COMPONENT_EXPORT(Counter)"), std::string::npos);
}

TEST_F(NewCommand, DirectoryDefaultsToTheName) {
  const fs::path here = fs::current_path();
  // The current directory belongs to the whole process. It is put back before the status is
  // asserted, because a failing ASSERT returns at once and would leave later tests inside a
  // directory that TearDown removes.
  fs::current_path(root);
  const int status = runNew({"Counter"});
  fs::current_path(here);
  ASSERT_EQ(status, vorn_host::exit_passed);
  // The default directory takes the class name as typed, "Counter", while the files in it use the
  // stem "counter".
  EXPECT_TRUE(fs::exists(root / "Counter" / "counter.cpp"));
}

// An existing file is never overwritten: nothing at all is written, and the file keeps its text.
TEST_F(NewCommand, WritesNothingWhenAFileExists) {
  const fs::path project = root / "counter";
  fs::create_directories(project);
  // Only one of the project's eight files exists, so the clash has to be found before the other
  // seven are written.
  writeFile(project / "counter.session", "mine\n");
  EXPECT_EQ(runNew({"Counter", project.string()}), vorn_host::exit_bad_input);
  EXPECT_EQ(filesIn(project), std::set<std::string>{"counter.session"});
  EXPECT_EQ(readFile(project / "counter.session"), "mine\n");

  // A second run over a project written before refuses too, and leaves it as it was.
  const fs::path other = root / "again";
  ASSERT_EQ(runNew({"Counter", other.string()}), vorn_host::exit_passed);
  // The edit makes the file differ from what the command would write, so an overwrite cannot pass
  // unnoticed.
  writeFile(other / "counter.cpp", "// my changes\n");
  EXPECT_EQ(runNew({"Counter", other.string()}), vorn_host::exit_bad_input);
  EXPECT_EQ(readFile(other / "counter.cpp"), "// my changes\n");
}

TEST_F(NewCommand, WritesNothingWhereNoDirectoryCanBeMade) {
  writeFile(root / "plain_file", "x");
  // Two ways to fail: the target itself is a plain file, or one of its parents is.
  for (const fs::path &directory : {root / "plain_file", root / "plain_file" / "sub"}) {
    EXPECT_EQ(runNew({"Counter", directory.string()}), vorn_host::exit_bad_input) << directory;
    EXPECT_EQ(filesIn(root), std::set<std::string>{"plain_file"});
    EXPECT_EQ(readFile(root / "plain_file"), "x");
  }
}

TEST_F(NewCommand, BadArgumentsWriteNothing) {
  const fs::path here = fs::current_path();
  // A project directory defaults to one below the current directory, so running from root makes a
  // stray project visible to the last check.
  fs::current_path(root);
  const std::vector<std::vector<std::string>> cases = {
      {}, {"my-counter"}, {"Counter", "a", "b"}, {"--force", "Counter"}, {"class", "dir"}};
  // No argument, a bad class name, one argument too many, an option in front of the name, and a
  // keyword with a directory given. EXPECT lets the loop go on, so the current directory is still
  // restored.
  for (const auto &args : cases)
    EXPECT_EQ(runNew(args), vorn_host::exit_bad_input) << ::testing::PrintToString(args);
  // Asking for help counts as success, but it must not write files either.
  EXPECT_EQ(runNew({"--help"}), vorn_host::exit_passed);
  fs::current_path(here);
  EXPECT_TRUE(filesIn(root).empty());
}

} // namespace
