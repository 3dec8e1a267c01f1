#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "scratch_file.h"
#include "session/session_file.h"

namespace vorn_host {
namespace {

TEST(SessionFile, AFileThatCannotBeReadGivesItsReason) {
  std::string text, error;
  EXPECT_FALSE(readSessionFile(".", text, error));
  EXPECT_EQ(error, ".: cannot read the session file: it is a directory");
  EXPECT_FALSE(readSessionFile("no/such.session", text, error));
  EXPECT_EQ(error.rfind("no/such.session: cannot read the session file: ", 0), 0u) << error;
  EXPECT_GT(error.size(), std::string("no/such.session: cannot read the session file: ").size()) << error;

  const std::string file = vorn_test::scratchFile("session_test.session");
  std::ofstream(file, std::ios::binary) << "show\n";
  EXPECT_TRUE(readSessionFile(file, text, error)) << error;
  EXPECT_EQ(text, "show\n");
  std::remove(file.c_str());
}

#ifndef _WIN32
// Standard input that fails to read (here a directory) is reported, not taken as an empty session.
TEST(SessionFile, StandardInputThatCannotBeReadGivesItsReason) {
  ASSERT_NE(std::freopen(".", "r", stdin), nullptr);
  std::string text, error;
  EXPECT_FALSE(readSessionFile("-", text, error));
  EXPECT_EQ(error.rfind("<stdin>: cannot read the session file: ", 0), 0u) << error;
  std::freopen("/dev/null", "r", stdin);
}
#endif

// Every command's one way to a session's steps: a fault in the file or in its lines is told, never
// taken for an empty session.
TEST(SessionFile, ReadsAndParsesOrSaysWhyNot) {
  const std::string good = vorn_test::scratchFile("session_file_good.session");
  const std::string bad = vorn_test::scratchFile("session_file_bad.session");
  std::ofstream(good, std::ios::binary) << "# two steps\nevent 1 2 click\nrequest return=${path}\n";
  std::ofstream(bad, std::ios::binary) << "show\nclik\nnumbered x\n";

  const session_file read = readSession(good, "/dir");
  EXPECT_TRUE(read.usable());
  ASSERT_EQ(read.steps.size(), 2u);
  EXPECT_EQ(read.steps[0].kind, step_kind::event);
  EXPECT_EQ(read.steps[1].text, "return=/dir");

  const session_file lines = readSession(bad, "");
  EXPECT_FALSE(lines.usable());
  EXPECT_EQ(lines.unreadable, "");
  ASSERT_EQ(lines.errors.size(), 2u);
  EXPECT_EQ(lines.errors[0], bad + ":2: unknown step \"clik\"");
  EXPECT_EQ(lines.errors[1].rfind(bad + ":3: ", 0), 0u) << lines.errors[1];

  const session_file directory = readSession(".", "");
  EXPECT_FALSE(directory.usable());
  EXPECT_EQ(directory.unreadable, ".: cannot read the session file: it is a directory");
  EXPECT_TRUE(directory.steps.empty());

  // What a command writes: the unreadable file after the program's name, bad lines as they are.
  std::ostringstream out;
  directory.writeErrors(out, "vorn-host check");
  lines.writeErrors(out, "vorn-host check");
  EXPECT_EQ(out.str(), "vorn-host check: .: cannot read the session file: it is a directory\n" +
                           lines.errors[0] + "\n" + lines.errors[1] + "\n");
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

#ifndef _WIN32
// A session on standard input is named "<stdin>" in the errors of its lines.
TEST(SessionFile, StandardInputIsNamedInItsErrors) {
  const std::string file = vorn_test::scratchFile("session_file_stdin.session");
  std::ofstream(file, std::ios::binary) << "clik\n";
  ASSERT_NE(std::freopen(file.c_str(), "r", stdin), nullptr);
  const session_file read = readSession("-", "");
  EXPECT_EQ(read.errors, std::vector<std::string>{"<stdin>:1: unknown step \"clik\""});
  std::freopen("/dev/null", "r", stdin);
  std::remove(file.c_str());
}
#endif

} // namespace
} // namespace vorn_host
