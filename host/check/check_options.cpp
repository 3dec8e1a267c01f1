/*
 * Turns the command line of the check command into a check_options, and a check_options back into
 * arguments. parseOptions walks the arguments once, with two local helpers that fetch an option's
 * value and parse counts through parseCount; the first failure stops it with a message in `error`.
 * optionArguments goes the other way for the settings that shape a run, spelling them so that
 * parseOptions reads the same values back. The usage text is plain literal text, so its defaults
 * and option names have to be kept in step by hand.
 */
#include "check/check_options.h"

#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "link/default_path.h"

namespace vorn_host {
namespace check {

namespace {

// Accepts decimal digits only, up to `max`; `out` is left untouched on failure.
bool parseCount(const std::string &text, unsigned long max, unsigned long &out) {
  // strtoull itself skips leading blanks and takes a sign, so without this test " 5" and "+5"
  // would pass as 5.
  if (text.empty() || text[0] < '0' || text[0] > '9')
    return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char *end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // `*end` catches trailing text: "12x" stops at the x. The value is compared while still unsigned
  // long long, so the cast below loses nothing even where unsigned long has 32 bits.
  if (errno != 0 || *end != '\0' || value > max)
    return false;
  out = static_cast<unsigned long>(value);
  return true;
}

} // namespace

void writeUsage(std::ostream &out) {
  out << "Usage: vorn-host check LIBRARY [--path DIR] [--seed N] [--events N] [--cycles N] [--reloads N]\n"
         "                       [--explore N] [--timeout S] [--only CHECK] [--session FILE]...\n"
         "                       [--save-failures DIR] [--json] [--json-file FILE] [--list] [--show-output]\n"
         "                       [--strict]\n"
         "  Runs every conformance check on the component library LIBRARY, each in a process of its\n"
         "  own, and prints one line per check and a last line saying whether all passed.\n"
         "  --path DIR    the path the component is created with (default: the library's directory)\n"
         "  --seed N      seed of the random sequences (default 1); a failure names the seed to rerun\n"
         "  --events N    events of the soak (default 20000)\n"
         "  --cycles N    create/delete cycles in one process (default 500)\n"
         "  --reloads N   load/unload cycles of the library (default 50)\n"
         "  --explore N   sequences played to learn the component before the checks (default 2000);\n"
         "                more explores deeper\n"
         "  --timeout S   seconds a check may take before it is killed and reported (default 60, 0: none)\n"
         "  --only CHECK  run one check (names: --list)\n"
         "  --session FILE  a session of your own (docs/sessions.md); its steps seed the random sequences\n"
         "                (repeatable)\n"
         "  --save-failures DIR  write each failing sequence, shortened, to DIR as a session file\n"
         "  --json        print the results as JSON\n"
         "  --json-file FILE  write the results as JSON to FILE as well, the lines printed as usual\n"
         "  --show-output show what the component wrote to standard output and error during each check\n"
         "  --strict      fail the run when a check is skipped (what it needs never came: say, no TG or XI)\n"
         "Exit status: 0 when no check failed or crashed (skips are listed with their reasons and counted\n"
         "on the last line), 1 when one did (or, with --strict, was skipped), 2 for bad arguments.\n";
}

// Reading starts at argv[1], so argv[0] is never taken for the library. On false, `out` may
// already hold the options read before the error. Options not given keep what `out` held on entry,
// except the path.
bool parseOptions(int argc, char **argv, check_options &out, std::string &error) {
  bool pathGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves the loop's `i` past the value, so the value is not read again as an option. It is
    // taken whatever it looks like: "--path --json" gives the path "--json".
    auto value = [&](std::string &into) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    auto count = [&](unsigned long max, unsigned long &into) {
      std::string text;
      if (!value(text))
        return false;
      if (!parseCount(text, max, into)) {
        error = a + " takes a whole number from 0 to " + std::to_string(max) + ", not \"" + text + "\"";
        return false;
      }
      return true;
    };
    bool ok = true;
    if (a == "--path") {
      ok = value(out.path);
      pathGiven = true;
    } else if (a == "--seed") {
      unsigned long seed = 0;
      // The limit is the largest 32-bit value, so the narrowing below keeps the seed exact:
      // 4294967295 passes, 4294967296 is refused.
      ok = count(0xFFFFFFFFul, seed);
      out.seed = static_cast<std::uint32_t>(seed);
    } else if (a == "--events") {
      ok = count(4000000000ul, out.events);
    } else if (a == "--cycles") {
      ok = count(4000000000ul, out.cycles);
    } else if (a == "--reloads") {
      ok = count(4000000000ul, out.reloads);
    } else if (a == "--explore") {
      ok = count(100000000ul, out.explore);
    } else if (a == "--timeout") {
      ok = count(4000000ul, out.timeout);
    } else if (a == "--only") {
      ok = value(out.only);
    } else if (a == "--session") {
      out.sessions.emplace_back();
      ok = value(out.sessions.back());
    } else if (a == "--save-failures") {
      ok = value(out.saveFailures);
    } else if (a == "--job") {
      ok = value(out.job);
    } else if (a == "--job-input") {
      ok = value(out.jobInput);
    } else if (a == "--result-file") {
      ok = value(out.resultFile);
    } else if (a == "--json") {
      out.json = true;
    } else if (a == "--json-file") {
      ok = value(out.jsonFile);
    } else if (a == "--list") {
      out.list = true;
    } else if (a == "--show-output") {
      out.showOutput = true;
    } else if (a == "--strict") {
      out.strict = true;
    } else if (a == "--help" || a == "-h") {
      // Returns at once: later arguments are not looked at, and the library and path may be unset.
      out.help = true;
      return true;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option \"" + a + "\"";
      return false;
    } else if (out.library.empty()) {
      out.library = a;
    } else {
      error = "one library only, \"" + a + "\" is a second";
      return false;
    }
    if (!ok)
      return false;
  }
  // Tested after the loop, so a bad option following --list is still an error; no library is
  // needed, and no default path is worked out.
  if (out.list)
    return true;
  if (out.library.empty()) {
    error = "no LIBRARY given";
    return false;
  }
  // A flag rather than a test for an empty path, so that an explicit --path "" stays empty.
  if (!pathGiven)
    out.path = defaultComponentPath(out.library);
  return true;
}

// "check" fills the argv[0] place that parseOptions skips. The path is always passed, even when
// empty, so that reading it back does not derive the default again. Timeout, --only, the job and
// the output options are not carried over; a caller needing them must add them.
std::vector<std::string> optionArguments(const check_options &o) {
  std::vector<std::string> a = {"check",     o.library,
                                "--path",    o.path,
                                "--seed",    std::to_string(o.seed),
                                "--events",  std::to_string(o.events),
                                "--cycles",  std::to_string(o.cycles),
                                "--reloads", std::to_string(o.reloads),
                                "--explore", std::to_string(o.explore)};
  for (const std::string &s : o.sessions) {
    a.push_back("--session");
    a.push_back(s);
  }
  return a;
}

} // namespace check
} // namespace vorn_host
