// The checker's parts: its result records, arguments, random steps, shrinking, heap figures and
// export lists.
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "check/check_options.h"
#include "check/check_result.h"
#include "check/hostile_host.h"
#include "check/platform/heap_probe.h"
#include "check/platform/library_exports.h"
#include "check/random_steps.h"
#include "check/sequence_play.h"
#include "scratch_file.h"
#include "session/session.h"

namespace vorn_host {
namespace check {
namespace {

TEST(CheckResult, SurvivesTheWayBackWhateverItHolds) {
  check_result soak = check_result::pass("1 life", "20000 events");
  soak.name = "soak";
  // The texts hold quotes, a line break and pieces such as "0:0:" that look like framed fields.
  // They come back whole only if the reader goes by each field's length and does not search for
  // separators.
  check_result ownership =
      check_result::fail("step 3: 12:34 \"quoted\"\nsecond line", "rule: x", "seed 7; 0:0:");
  ownership.name = "ownership";
  ownership.session = "event 1 add click\ndelete\n";
  ownership.output = "printed \xff by the component";
  // The length is given because a string made from the literal alone would stop at the nul: 3
  // bytes, the nul and 6 more make 10.
  check_result crashed = check_result::skip(std::string("nul\0inside", 10));
  crashed.result = outcome::crashed;
  const check_result cases[] = {soak, ownership, crashed};
  for (const check_result &c : cases) {
    check_result back;
    ASSERT_TRUE(deserialize(serialize(c), back)) << c.name;
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.result, c.result);
    EXPECT_EQ(back.reason, c.reason);
    EXPECT_EQ(back.rule, c.rule);
    EXPECT_EQ(back.detail, c.detail);
    EXPECT_EQ(back.exercised, c.exercised);
    EXPECT_EQ(back.session, c.session);
    EXPECT_EQ(back.output, c.output);
  }
  const std::string whole = serialize(ownership);
  check_result back;
  // In turn: the last byte missing, a byte too many, a length of 9 with 5 bytes after it, nothing
  // at all, and fields that are framed well but do not make a result.
  for (const std::string &broken : {whole.substr(0, whole.size() - 1), whole + "x", std::string("9:short"),
                                    std::string(), std::string("4:soak7:unknown0:0:0:")})
    EXPECT_FALSE(deserialize(broken, back)) << broken;
}

TEST(CheckResult, TheLastLineSaysWhetherAllPassed) {
  check_result pass = check_result::pass("");
  pass.name = "a";
  check_result fail = check_result::fail("why", "rule");
  fail.name = "b";
  check_result crash = fail;
  crash.result = outcome::crashed;
  EXPECT_TRUE(allPassed({pass, pass}));
  EXPECT_FALSE(allPassed({pass, fail}));
  // No results at all is not a pass, so a run that checked nothing cannot look like a good one.
  EXPECT_FALSE(allPassed({}));
  check_result skipped = check_result::skip("nothing to check");
  check_result known = fail;
  known.result = outcome::known;
  // A skip (what a check needs was never there) fails nothing, unless --strict asks that it does.
  EXPECT_TRUE(allPassed({pass, skipped}));
  // The second argument is the strict switch: the same two results pass without it and fail with
  // it.
  EXPECT_FALSE(allPassed({pass, skipped}, true));
  EXPECT_FALSE(allPassed({skipped, fail}));
  EXPECT_TRUE(allPassed({pass, known})); // a platform's declared limitation is not the component's
  EXPECT_EQ(summary({pass, pass}), "ALL PASSED: 2 passed of 2 checks");
  EXPECT_EQ(summary({pass, skipped}),
            "PASSED WITH SKIPS: 1 passed, 1 skipped of 2 checks (a skip fails with --strict)");
  EXPECT_EQ(summary({pass, skipped}, true),
            "NOT PASSED: 1 passed, 1 skipped of 2 checks (--strict: a skip fails)");
  // A crash is counted apart from a failure, and both keep the run from passing.
  EXPECT_EQ(summary({pass, fail, crash, skipped}),
            "NOT PASSED: 1 passed, 1 failed, 1 crashed, 1 skipped of 4 checks (a skip fails with --strict)");
  EXPECT_EQ(line(fail), "FAIL   b: why [rule: rule]");
  // Always valid JSON, whatever bytes the component's texts and output hold.
  fail.output = "\xff\xfe not UTF-8 \x01";
  const std::string report = json("lib\"x", 3, {pass, fail});
  EXPECT_NE(report.find("\"library\": \"lib\\\"x\""), std::string::npos) << report;
  EXPECT_NE(report.find("\\u00ff\\u00fe not UTF-8 \\u0001"), std::string::npos) << report;
}

struct options_case {
  std::vector<const char *> args;
  const char *error; // part of the error, or null when the arguments are good
};

// "-1" after --seed is taken as the option's value and refused as a number, not read as another
// option. 4294967296 is 2^32, one more than a 32-bit seed can hold.
TEST(CheckOptions, ArgumentsAndTheirErrors) {
  const options_case cases[] = {
      {{"lib.so"}, nullptr},
      {{"lib.so", "--seed", "42", "--events", "1000000", "--cycles", "10000", "--reloads", "1000", "--json"},
       nullptr},
      {{}, "no LIBRARY"},
      {{"lib.so", "other.so"}, "one library only"},
      {{"lib.so", "--seed"}, "--seed needs a value"},
      {{"lib.so", "--seed", "-1"}, "whole number"},
      {{"lib.so", "--events", "12x"}, "whole number"},
      {{"lib.so", "--seed", "4294967296"}, "whole number"},
      {{"lib.so", "--frobnicate"}, "unknown option"},
  };
  for (const options_case &c : cases) {
    // The first entry stands for the program's name, which the parser skips.
    std::vector<char *> argv{const_cast<char *>("check")};
    for (const char *a : c.args)
      argv.push_back(const_cast<char *>(a));
    // Fresh options for each row, so that no value parsed earlier is carried over.
    check_options o;
    std::string error;
    const bool ok = parseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
    EXPECT_EQ(ok, c.error == nullptr) << error;
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  check_options o;
  std::string error;
  char *argv[] = {const_cast<char *>("check"), const_cast<char *>("dir/lib.so"), const_cast<char *>("--seed"),
                  const_cast<char *>("42"),    const_cast<char *>("--events"),   const_cast<char *>("7")};
  ASSERT_TRUE(parseOptions(6, argv, o, error));
  EXPECT_EQ(o.path, "dir"); // the library's directory unless --path says otherwise
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.events, 7ul);
}

input_vocabulary someInputs() {
  input_vocabulary v;
  v.controls = {{"1", "add", "button", {}}, {"1", "total", "text", {}}};
  v.requests = {"return=total", "total=1", ""};
  v.learnedRequests = 2;
  v.numbers = {0, -1};
  return v;
}

TEST(RandomSteps, ASeedGivesTheSameStepsAndAnotherSeedOthers) {
  const input_vocabulary inputs = someInputs();
  // Each call builds a new source, so both runs of a seed start from the same state; the sequences
  // are compared through their descriptions.
  auto run = [&](std::uint32_t seed) {
    step_source s(seed, inputs);
    return describe(s.sequence(50));
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
  // Changing either of the last two arguments by one must change the seed, or two runs would play
  // the same steps.
  EXPECT_NE(mixSeed(1, 1, 0), mixSeed(1, 1, 1));
  EXPECT_NE(mixSeed(1, 1, 0), mixSeed(1, 2, 0));
  step_source s(3, inputs);
  // The enum values index these arrays without a check, so another kind or answer mode in the
  // default mix needs a wider array. Notices have no place here because the default mix yields
  // none.
  bool kinds[3] = {}, modes[6] = {};
  // So many draws that each kind and mode should turn up; the fixed seed makes the outcome the
  // same on every run.
  for (int i = 0; i < 2000; ++i) {
    const std::vector<step> seq = s.sequence(10);
    ASSERT_GE(seq.size(), 1u);
    ASSERT_LE(seq.size(), 10u);
    for (const step &st : seq) {
      kinds[static_cast<int>(st.what)] = true;
      modes[static_cast<int>(st.answers)] = true;
    }
  }
  for (bool k : kinds)
    EXPECT_TRUE(k);
  for (bool m : modes)
    EXPECT_TRUE(m);
  // Only the learned targets (and the odd panel '0'), and the texts their kinds are given.
  for (const step &st : s.sequence(200)) {
    if (st.what == step::kind::control) {
      EXPECT_TRUE(st.id == "add" || st.id == "total") << describe(st);
    }
  }
}

// Writes five steps as session lines, reads them with the session parser, and then takes the same
// steps through the serialized form. A failure saved as a session is of use only if its replay
// gives the component the same input.
TEST(RandomSteps, SessionLinesReplayAsTheSessionReaderReadsThem) {
  std::vector<step> steps(5);
  steps[0].what = step::kind::control;
  steps[0].panel = "1";
  steps[0].id = "add";
  // Spaces at both ends, a byte that is not UTF-8 and a backslash: each would be lost or altered
  // if the line were written without quoting.
  steps[0].text = " odd\xff\\ ";
  steps[0].answers = answer_mode::null;
  steps[1].what = step::kind::request;
  steps[1].text = "return=total";
  steps[2].what = step::kind::request;
  steps[2].nullText = true;
  // Only the number is set; the kind stays the default one, as in numbered().
  steps[3].number = -5;
  steps[4].what = step::kind::notice;
  steps[4].number = 6;
  const std::string lines = sessionLines(steps);
  std::vector<std::string> errors;
  const std::vector<session_step> read = parseSession(lines, "failure.session", "/dir", errors);
  ASSERT_TRUE(errors.empty()) << errors.front() << "\n" << lines;
  // One more than was written: the lines end with a step that removes the component.
  ASSERT_EQ(read.size(), 6u) << lines;
  EXPECT_EQ(read[0].kind, step_kind::event);
  EXPECT_EQ(read[0].control, "add");
  EXPECT_EQ(read[0].text, steps[0].text);
  EXPECT_EQ(read[1].text, "return=total");
  // A null text cannot be written as a request's text, so it comes back as a raw step.
  EXPECT_EQ(read[2].kind, step_kind::raw);
  EXPECT_EQ(read[3].number, -5);
  EXPECT_EQ(read[4].kind, step_kind::raw); // the notice, with a value no replay reads
  EXPECT_EQ(read[4].number, 6);
  EXPECT_EQ(read[4].datum, 0);
  EXPECT_EQ(read[5].kind, step_kind::remove);
  std::size_t at = 0;
  std::vector<step> back;
  ASSERT_TRUE(deserialize(serialize(steps), at, back));
  EXPECT_EQ(describe(back), describe(steps));
}

TEST(RandomSteps, ASoakSendsEveryNoticeTypeAndTheSequencesNone) {
  // Both sources get the same seed and inputs, so the mix alone accounts for the notices.
  input_vocabulary inputs;
  inputs.controls = {{"1", "add", "button", {}}};
  inputs.requests = {"return=total"};
  inputs.numbers = {1, 2};
  step_source soak(5, inputs, step_mix::soak), sequences(5, inputs);
  std::set<int> types;
  std::size_t notices = 0;
  for (int i = 0; i < 2000; ++i) {
    const step s = soak.next();
    if (s.what == step::kind::notice) {
      types.insert(s.number);
      ++notices;
    }
    EXPECT_NE(sequences.next().what, step::kind::notice);
  }
  EXPECT_EQ(types, (std::set<int>{1, 6, 7}));
  // 2000 steps at one in 32 give about 62 notices; the bounds are wide because only the rough
  // share matters.
  EXPECT_GT(notices, 20u); // about one step in 32
  EXPECT_LT(notices, 150u);
}

TEST(HostileHost, AnswersAsTheModeSays) {
  const struct {
    answer_mode mode;
    const char *command;
    std::optional<std::string> expected;
  } cases[] = {
      {answer_mode::proper, "TG '1' '11' 'text'", std::string("text=1")},
      {answer_mode::proper, "XI '1' 'alm_'", std::string("alm_1,alm_2")},
      {answer_mode::null, "TG '1' '11' 'text'", std::nullopt},
      {answer_mode::empty, "TG '1' '11' 'text'", std::string()},
      {answer_mode::no_equals, "TG '1' '11' 'text'", std::string("noequals")},
      {answer_mode::other_property, "TG '1' '11' 'text'", std::string("othertext=5")},
  };
  hostile_host host;
  for (const auto &c : cases) {
    // One host serves all rows, so the mode has to be set before each answer.
    host.mode = c.mode;
    EXPECT_EQ(host.answer(c.command), c.expected) << modeName(c.mode) << " " << c.command;
  }
  host.mode = answer_mode::megabyte;
  const std::optional<std::string> huge = host.answer("TG '1' '11' 'value'");
  ASSERT_TRUE(huge);
  EXPECT_GE(huge->size(), 1024u * 1024u);
  // The huge answer still begins with the property asked for, so it is a well-formed reply whose
  // size is the only unusual thing.
  EXPECT_EQ(huge->compare(0, 6, "value="), 0);
}

// The play functions below look at nothing but the number, so it serves as the step's label.
step numbered(int n) {
  step s;
  s.number = n;
  return s;
}

TEST(Shrink, KeepsOnlyTheStepsTheFaultNeeds) {
  // Fails when a 7 comes before a 9; with a 13 anywhere it fails another way.
  std::size_t plays = 0;
  auto play = [&](const std::vector<step> &steps) -> std::optional<fault> {
    ++plays;
    bool seven = false;
    for (const step &s : steps) {
      if (s.number == 13)
        return fault{protocol_rule::as_once, false, "other"};
      if (s.number == 7)
        seven = true;
      if (s.number == 9 && seven)
        return fault{protocol_rule::as_last, false, "seven then nine"};
    }
    return std::nullopt;
  };
  std::vector<step> steps;
  // The 7 is at index 5, the 9 at 30 and the 13 at 31; the rest are 100 and up and mean nothing to
  // play. The full list fails at the 9, before the 13 is reached. Once the 7 or the 9 is dropped,
  // the 13 gives the other fault, which shrink must not accept in place of the original.
  for (int i = 0; i < 40; ++i)
    steps.push_back(numbered(i == 5 ? 7 : i == 30 ? 9 : i == 31 ? 13 : 100 + i));
  const fault original{protocol_rule::as_last, false, "seven then nine"};
  const std::vector<step> shortest = shrink(steps, original, play, 1000);
  ASSERT_EQ(shortest.size(), 2u);
  EXPECT_EQ(shortest[0].number, 7);
  EXPECT_EQ(shortest[1].number, 9);

  // play counts through a reference, so the count is reset to measure the second run alone. Its
  // budget of 5 is too small to finish, and all of it is spent.
  plays = 0;
  shrink(steps, original, play, 5);
  EXPECT_EQ(plays, 5u); // the budget holds
}

TEST(Shrink, AHangIsKeptOnlyWhereItHangsAtTheSameStep) {
  // Hangs at the 13 when a 1 came before it; a replay may also run out of time before any step (a
  // loaded machine starting the process slowly): that is another fault, and must not be taken.
  const fault hang{std::nullopt, true, "did not return at step 2: numbered 13", "numbered 13"};
  auto play = [&](const std::vector<step> &steps) -> std::optional<fault> {
    bool one = false;
    for (const step &s : steps) {
      if (s.number == 1)
        one = true;
      if (s.number == 13 && one)
        return hang;
    }
    return fault{std::nullopt, true, "did not return while creating the component", "creating the component"};
  };
  std::vector<step> steps;
  for (int i = 0; i < 20; ++i)
    steps.push_back(numbered(i == 3 ? 1 : i == 12 ? 13 : 100 + i));
  const std::vector<step> shortest = shrink(steps, hang, play, 1000);
  ASSERT_EQ(shortest.size(), 2u);
  EXPECT_EQ(shortest[0].number, 1);
  EXPECT_EQ(shortest[1].number, 13);
}

// The size reported is the one asked for, not what the allocator rounds it up to: 17 bytes must
// read as 17. The block counts are compared exactly, so nothing else that stays allocated may come
// between the two readings.
TEST(HeapProbe, KnowsTheSizeOfEveryLiveBlock) {
  for (std::size_t n : {1u, 17u, 4096u, 100000u}) {
    const heap_figures before = heapNow();
    char *block = new char[n];
    std::size_t size = 0;
    ASSERT_TRUE(blockSize(block, size)) << heapMethod();
    EXPECT_EQ(size, n);
    EXPECT_EQ(heapNow().blocks, before.blocks + 1);
    delete[] block;
    EXPECT_EQ(heapNow().blocks, before.blocks);
    EXPECT_EQ(heapNow().bytes, before.bytes);
  }
  std::size_t size = 0;
  // Null is no live block, so it has no size.
  EXPECT_FALSE(blockSize(nullptr, size));
}

#if !defined(_WIN32)
// A component that frees a block twice, with the host allocating in between: the freed address must
// not be handed out again at once, or the second free would free the host's new block and go unseen.
TEST(HeapProbe, ASecondFreeAfterOtherAllocationsIsStrayAndFreesNothingElse) {
  for (std::size_t n : {24u, 200u, 4000u}) {
    char *const freed = new char[n];
    delete[] freed;
    std::vector<char *> later;
    // Blocks of the same size are the likeliest to be given the freed address, so 64 of them are
    // made and kept alive until the end.
    for (int i = 0; i < 64; ++i) {
      later.push_back(new char[n]);
      std::memset(later.back(), 'x', n);
    }
    const std::size_t strays = strayFrees();
    // volatile keeps the compiler from following the pointer back to its first delete and
    // reasoning the second one away.
    char *volatile again = freed; // the component's stale pointer
    operator delete[](again);
    EXPECT_EQ(strayFrees(), strays + 1) << n << " bytes";
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    // malloc's blocks too, and a realloc of the stale pointer, which must not free it under the probe.
    void *volatile stale = std::malloc(n);
    std::free(stale);
    EXPECT_EQ(std::realloc(stale, 2 * n), nullptr) << n << " bytes";
    std::free(stale);
    // Three strays since the count was taken: the second delete[], the realloc of the stale
    // pointer, and the second free.
    EXPECT_EQ(strayFrees(), strays + 3) << n << " bytes";
#endif
    for (char *b : later) {
      std::size_t size = 0;
      // Checks each later block twice: it must not sit at the freed address, and it must still be
      // known as live after the stray frees.
      EXPECT_NE(b, freed) << n << " bytes: the address was handed out again at once";
      EXPECT_TRUE(blockSize(b, size)) << n << " bytes: a live block was freed by the stale pointer";
      delete[] b;
    }
  }
}
#endif

TEST(LibraryExports, ReadsTheLibraryAndNamesAFileItCannotRead) {
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(exportedNames(VANTREL_LIBRARY, names, error)) << error;
  EXPECT_EQ(names, std::vector<std::string>{"load_vorn_client_script"});
  ASSERT_TRUE(exportedNames(EXTRA_EXPORT_LIBRARY, names, error)) << error;
  EXPECT_EQ(names.size(), 2u);

  const std::string text = vorn_test::scratchFile("not_a_library.txt");
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // it is read as a library.
  std::ofstream(text) << "plain text\n";
  // One file exists but is no library, the other does not exist; in both cases the error has to
  // name the file.
  for (const std::string &file : {text, std::string("no/such/library.so")}) {
    EXPECT_FALSE(exportedNames(file, names, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
  }
}

} // namespace
} // namespace check
} // namespace vorn_host
