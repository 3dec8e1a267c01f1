#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#if defined(_WIN32)
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <ctime>
#endif

#include <gtest/gtest.h>

#include "panel/layout_file.h"
#include "scratch_file.h"

namespace vorn_host {
namespace {

using properties = std::vector<std::pair<std::string, std::string>>;

TEST(LayoutFile, ReadsControlsInOrderWithTheirProperties) {
  const char *text = "# panel\n"
                     "\n"
                     "control 1 kind=button caption=\"Greet the child\"\n"
                     "   # indented comment\n"
                     "\tcontrol alm_pump   alarm=\"\" value=0\r\n"
                     "control 11 text=\"say \\\"hi\\\"\\nnow\" empty=\n"
                     "control bare\n";
  std::vector<control> controls;
  std::string error;
  ASSERT_TRUE(parseLayout(text, "p.vorn_ui", controls, error)) << error;
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0].id, "1");
  EXPECT_EQ(controls[0].properties, (properties{{"kind", "button"}, {"caption", "Greet the child"}}));
  EXPECT_EQ(controls[1].id, "alm_pump");
  EXPECT_EQ(controls[1].properties, (properties{{"alarm", ""}, {"value", "0"}}));
  EXPECT_EQ(controls[2].properties, (properties{{"text", "say \"hi\"\nnow"}, {"empty", ""}}));
  EXPECT_TRUE(controls[3].properties.empty());
}

TEST(LayoutFile, EveryErrorNamesFileAndLine) {
  const struct {
    const char *text, *error;
  } cases[] = {
      {"button 1\n", "f.ui:1: unknown line \"button\"; a line is a control, a comment or empty"},
      {"\ncontrol\n", "f.ui:2: a control needs an id"},
      {"control a'b\n", "f.ui:1: invalid control id \"a'b\"; ids are letters, digits, '_', '.' and '-'"},
      {"control a,b\n", "f.ui:1: invalid control id \"a,b\"; ids are letters, digits, '_', '.' and '-'"},
      {"control 1 text\n", "f.ui:1: expected name=value, found \"text\""},
      {"control 1 =x\n", "f.ui:1: invalid property name \"\""},
      {"control 1 9a=x\n", "f.ui:1: invalid property name \"9a\""},
      {"control 1 all=x\n", "f.ui:1: invalid property name \"all\""},
      {"control 1 a=1 a=2\n", "f.ui:1: property \"a\" given twice"},
      {"control 1 a=\"open\n", "f.ui:1: property \"a\": a quoted value is not closed"},
      {"control 1 a=\"x\"y\n",
       "f.ui:1: property \"a\": text right after a closing quote; separate properties with a space"},
      {"control 1 a=x\"y\n", "f.ui:1: property \"a\": a quote inside a bare value; quote the whole value"},
      {"control 1 a=\"\\q\"\n",
       "f.ui:1: property \"a\": unknown escape \\q; known are \\n \\t \\\\ \\\" \\xHH"},
      {"control 1\n# x\ncontrol 1\n", "f.ui:3: control \"1\" already given on line 1"},
      {"control 1 a=\"x\\\"\n", "f.ui:1: property \"a\": a quoted value is not closed"},
  };
  for (const auto &c : cases) {
    std::vector<control> controls;
    std::string error;
    EXPECT_FALSE(parseLayout(c.text, "f.ui", controls, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::vector<control> controls;
  std::string error;
  EXPECT_FALSE(parseLayout(std::string("control 1\ncontrol 2 a=\0\n", 23), "f.ui", controls, error));
  EXPECT_EQ(error, "f.ui:2: a NUL byte; a layout file is text");
}

TEST(LayoutFile, LoadReportsAFileThatCannotBeRead) {
  std::vector<control> controls;
  std::string error;
  EXPECT_FALSE(loadLayout("no/such/dir/p1.vorn_ui", controls, error));
  EXPECT_EQ(error.rfind("no/such/dir/p1.vorn_ui: cannot read: ", 0), 0u) << error;
  EXPECT_FALSE(loadLayout(".", controls, error));
  EXPECT_EQ(error, ".: cannot read: it is a directory");
}

TEST(LayoutFile, LoadsAFileFromDisk) {
  const std::string file = vorn_test::scratchFile("layout_file_test.vorn_ui");
  std::ofstream(file) << "control 7 text=seven\n";
  std::vector<control> controls;
  std::string error;
  ASSERT_TRUE(loadLayout(file, controls, error)) << error;
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].properties, (properties{{"text", "seven"}}));
  std::remove(file.c_str());
}

TEST(LayoutFile, AControlLineReadsBackAsTheSameControl) {
  control c;
  c.id = "11";
  c.properties = {{"kind", "child"}, {"text", "it's \"quoted\"\nand\\more"}, {"empty", ""}, {"hash", "#1"}};
  const std::string line = layoutLine(c);
  std::vector<control> back;
  std::string error;
  ASSERT_TRUE(parseLayout(line, "f", back, error)) << line << ": " << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].id, c.id);
  EXPECT_EQ(back[0].properties, c.properties);
  EXPECT_EQ(line.rfind("control 11 kind=child ", 0), 0u) << "plain values stay bare: " << line;
}

TEST(LayoutFile, AByteOrderMarkStartingTheFileIsSkipped) {
  std::vector<control> controls;
  std::string error;
  ASSERT_TRUE(parseLayout("\xEF\xBB\xBF"
                          "control 1 a=b\n",
                          "f.ui", controls, error))
      << error;
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].id, "1");
  // Only at the very start: elsewhere it is text like any other.
  EXPECT_FALSE(parseLayout("control 1\n\xEF\xBB\xBF"
                           "control 2\n",
                           "f.ui", controls, error));
  EXPECT_EQ(error.rfind("f.ui:2: unknown line ", 0), 0u) << error;
}

namespace {
// The processor time this thread has used, in seconds: unlike the time on the clock, it does not
// grow while the thread waits for a processor, so a loaded machine does not skew the comparison.
double threadSeconds() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME &t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
#else
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

// Processor seconds for one run of `parse`: runs are repeated until they have used 0.1 s together,
// which also makes a coarse clock (10 ms steps under wine) precise enough.
double timePerRun(const std::function<void()> &parse) {
  const double start = threadSeconds();
  int runs = 0;
  double used = 0;
  do {
    parse();
    ++runs;
    used = threadSeconds() - start;
  } while (used < 0.1 && runs < 1000);
  EXPECT_GT(used, 0.0) << "the thread's processor time did not advance over " << runs << " runs";
  return used / runs;
}

std::string manyControls(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "control c" + std::to_string(i) + " kind=child text=\"control " + std::to_string(i) + "\"\n";
  return text;
}

std::string manyProperties(int n) {
  std::string text = "control 1";
  for (int i = 0; i < n; ++i)
    text += " p" + std::to_string(i) + "=" + std::to_string(i);
  return text + "\n";
}
} // namespace

// Eight times the controls, or eight times the properties of one control, take about eight times as
// long, not sixty-four (each id and name is checked against those before it without a scan of them).
// Each size is timed five times, in turns, and its fastest time counts: a loaded machine slows some
// runs (caches shared, the processor's clock lowered), seldom all five of both sizes. Measured: 7 to 10
// times alone, up to 17 among twenty copies at a load of 33, 68 for a reader scanning the names before
// each; the bound of 32 is halfway (on a log scale) between the last two.
TEST(LayoutFile, ReadingTakesTimeInProportionToTheFile) {
  for (const auto &make : {manyControls, manyProperties}) {
    const std::string small = make(5000), large = make(40000);
    std::vector<control> controls;
    std::string error;
    double smallTime = 1e9, largeTime = 1e9;
    for (int turn = 0; turn < 5; ++turn) {
      smallTime = std::min(
          smallTime, timePerRun([&] { ASSERT_TRUE(parseLayout(small, "f", controls, error)) << error; }));
      largeTime = std::min(
          largeTime, timePerRun([&] { ASSERT_TRUE(parseLayout(large, "f", controls, error)) << error; }));
    }
    EXPECT_LT(largeTime, 32 * smallTime)
        << smallTime << " s for " << small.size() << " bytes, " << largeTime << " s for " << large.size();
  }
}

} // namespace
} // namespace vorn_host
