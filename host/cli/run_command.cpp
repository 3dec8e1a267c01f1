/*
 * Carries out one run of a component library: it parses the arguments, reads the session or
 * chooses the prompt, loads the library and turns the run's summary into an exit status. The
 * session is read and the trace opened before the runner starts, so bad input ends the run before
 * the library is loaded. Each transcript goes through one tee to standard output and, when asked,
 * to the trace. The guard, the fault report and the step watch are stacked around the runner
 * before it starts, and the trace is committed last.
 */
#include "cli/run_command.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/exit_watch.h"
#include "cli/prompt.h"
#include "cli/trace_file.h"
#include "cli/usage_error.h"
#include "link/default_path.h"
#include "session/component_guard.h"
#include "session/fault_report.h"
#include "session/session.h"
#include "session/session_file.h"
#include "session/session_runner.h"
#include "text/decimal.h"

namespace vorn_host {

namespace {
// A session step that does not return within this is reported as a hang. The prompt has none: a
// person is watching it.
constexpr int default_session_timeout = 30;

// A layout file that cannot be read is bad input, as a bad session line is; then what failed.
int exitCode(const run_summary &s) {
  // Tested before passed(), so a run with both an unreadable layout and an unmet expectation ends
  // with exit_bad_input.
  if (s.badLayouts > 0)
    return exit_bad_input;
  return s.passed() ? exit_passed : exit_failed;
}

struct run_arguments {
  std::string library;
  std::string path;
  // Tells `--path ""` from no --path at all: only the second gets the default directory.
  bool pathGiven = false;
  std::string trace;
  std::string session; // empty: the prompt or standard input; "-": standard input
  int timeout = -1;    // -1: the default for a session, none at the prompt
  bool legend = false;
  bool help = false;
};

bool stdinIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

// Always false, so that a branch of the parser can report and fail in one return statement.
bool usage(const std::string &text) {
  usageError(std::cerr, "run", text);
  return false;
}

// Options and names may come in any order, and a repeated option keeps its last value. On false
// the message is already written and `args` may be partly filled.
bool parseArguments(int argc, char **argv, run_arguments &args) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      // Returns before the names are counted, so `run --help` needs no library. A bad option
      // before it still fails, one after it is not looked at.
      args.help = true;
      return true;
    }
    if (a == "--path" || a == "--trace" || a == "--timeout") {
      if (i + 1 == argc)
        return usage(a + " needs a value");
      // The next argument is taken whatever it looks like: `--trace --legend` names a trace file
      // "--legend".
      const std::string value = argv[++i];
      if (a == "--timeout") {
        long long seconds = 0;
        if (!parseDecimal(value, 0, 24 * 3600, seconds))
          return usage("--timeout takes whole seconds from 0 (none) to 86400, not \"" + value + "\"");
        args.timeout = static_cast<int>(seconds);
      } else {
        (a == "--path" ? args.path : args.trace) = value;
        // Once set it stays set: a --trace after --path must not clear it.
        args.pathGiven = args.pathGiven || a == "--path";
      }
    } else if (a == "--legend") {
      args.legend = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return usage("unknown option " + a);
    } else {
      // A lone "-" lands here too; in second place it means standard input.
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > 2)
    return usage(positional.empty() ? "which library? vorn-host run LIBRARY [SESSION]"
                                    : "too many arguments; one library and at most one session");
  args.library = positional[0];
  if (positional.size() == 2)
    args.session = positional[1];
  // Waits until the loop is over because the default is worked out from the library's name, which
  // may follow the options.
  if (!args.pathGiven)
    args.path = defaultComponentPath(args.library);
  return true;
}

// The files this run reads or loads that a trace must never overwrite: the library, the session
// (also when it is standard input redirected from a file), and the panel layouts shown so far.
std::vector<file_identity> filesRead(const run_arguments &args, const session_runner *runner) {
  std::vector<file_identity> files;
  files.push_back(identityOf(args.library, "the library, which the run loads"));
  const char *session = "the session file, which the run reads";
  if (args.session.empty() || args.session == "-") {
    if (!stdinIsTerminal()) // the prompt reads no file
      files.push_back(identityOfDescriptor(0, session));
  } else
    files.push_back(identityOf(args.session, session));
  // Null while the trace is being opened, before there is a runner. Later calls pass it, and the
  // list is built anew each time, so layouts shown since then are included.
  if (runner != nullptr)
    for (const panel &p : runner->host().panels().panels())
      files.push_back(identityOf(p.file, "a panel layout, which the run reads"));
  return files;
}

void writeRunUsage(std::ostream &out) {
  out << "Usage: vorn-host run LIBRARY [--path DIR] [--trace FILE] [--timeout S] [--legend] [SESSION]\n"
         "  Loads LIBRARY, creates its component with DIR, carries out the SESSION file (\"-\" for\n"
         "  standard input) and prints the transcript. Without SESSION and with a terminal on standard\n"
         "  input, gives a prompt instead (\"help\" there lists the steps and the prompt's words).\n"
         "  --path DIR     the component's directory (default: the library's own, \".\" for a library\n"
         "                 named without a folder); its panel layouts are read from there\n"
         "  --trace FILE   also write the transcript to FILE as JSON lines (never over the library, the\n"
         "                 session or a layout the run reads: it is written beside FILE and put in\n"
         "                 place at the end)\n"
         "  --timeout S    report a step whose call into the component has not returned after S seconds\n"
         "                 and end (default "
      << default_session_timeout
      << " for a session, none at the prompt; 0: none)\n"
         "  --legend       print how to read the transcript before it\n"
         "A component that ends the process, crashes or hangs in a step is reported with the step, and the\n"
         "run ends with status 1 after the summary of what was checked until then.\n"
         "Exit status: 0 when every expectation is met, every step was carried out and no ownership rule\n"
         "was broken; 1 when not; 2 for bad input (arguments, a session with errors, a library that cannot\n"
         "be loaded, a layout file that cannot be read, a trace that cannot be written).\n\n";
  writeStepList(out, true);
}

// The fault report's watch, telling the exit watcher where the run is as well.
class placed_watch : public step_watch {
public:
  explicit placed_watch(step_watch &reports) : reports_(reports) {}
  void entering(const std::string &where, const std::string &place, const run_summary &soFar) override {
    // Noted before the fault report's watch begins and emptied after it ends in left(), so the
    // place is known for as long as a step is watched.
    notePlace(place);
    reports_.entering(where, place, soFar);
  }
  void left() override {
    reports_.left();
    notePlace("");
  }

private:
  step_watch &reports_;
};

// The run itself, watched from the process watchExit() leaves waiting.
int runWatched(int argc, char **argv) {
  run_arguments args;
  if (!parseArguments(argc, argv, args))
    return exit_bad_input;
  if (args.help) {
    writeRunUsage(std::cout);
    return exit_passed;
  }

  std::vector<session_step> steps;
  // An explicit "-" at a terminal is not a prompt: the session is then read from what is typed.
  const bool prompt = args.session.empty() && stdinIsTerminal();
  const std::string sessionName = isStandardInput(args.session) ? standard_input_name : args.session;
  if (!prompt) {
    session_file session = readSession(args.session, args.path);
    // Written even when the session turns out usable; usable() alone decides whether the run goes
    // on.
    session.writeErrors(std::cerr, "vorn-host");
    if (!session.usable())
      return exit_bad_input;
    steps = std::move(session.steps);
  }

  trace_file trace;
  if (!args.trace.empty()) {
    std::string error;
    if (!trace.open(args.trace, filesRead(args, nullptr), error)) {
      std::cerr << "vorn-host: " << args.trace << ": cannot write the trace: " << error << '\n';
      return exit_bad_input;
    }
  }
  text_transcript text(std::cout);
  // Built even without a trace, but joined to the tee only when there is one.
  json_transcript json(trace.stream());
  transcript_tee sinks;
  sinks.add(text);
  if (!args.trace.empty())
    sinks.add(json);

  // At the prompt the transcript shows every error as it happens; the error stream would repeat it.
  // It is the standard error until the component is there (a library that cannot be loaded).
  std::ostream errors(std::cerr.rdbuf());
  // Declared before the runner, so it outlives it: at the prompt `errors` writes into its buffer.
  std::ostringstream discarded;
  runner_options options;
  options.retryFailedSent = prompt;
  options.eventNeedsControl = prompt;
  session_runner runner(sinks, errors, options);

  // 0 means no limit. Without --timeout a session gets 30 and the prompt 0; `--timeout 5` gives 5
  // in both, and `--timeout 0` lifts the session's limit.
  component_guard guard(args.timeout >= 0 ? args.timeout : prompt ? 0 : default_session_timeout);
  fault_report faults(guard);
  faults.addText(std::cout, 1);
  faults.addErrors(std::cerr, 2);
  if (!args.trace.empty()) {
    faults.addJson(trace.stream(), trace.descriptor());
    // The list is made when the fault report asks for it, not here, so it holds the layouts shown
    // up to the fault.
    faults.renamesOnFault([&] { return trace.renamesOnFault(filesRead(args, &runner)); });
  }
  placed_watch placed(faults);
  // Set before start(), so that the calls made while the component is created are watched as well.
  runner.watch(&placed);

  // The greeting takes precedence: --legend has no effect at the prompt.
  if (prompt)
    writePromptGreeting(std::cout);
  else if (args.legend)
    writeTranscriptLegend(std::cout);
  if (!runner.start(args.library, args.path))
    return exit_bad_input;
  run_summary summary;
  if (prompt) {
    errors.rdbuf(discarded.rdbuf());
    summary = runPrompt(runner, args.path, std::cout);
  } else {
    for (const session_step &step : steps)
      runner.run(step, sessionName + ":" + std::to_string(step.line));
    summary = runner.finish();
  }
  if (!args.trace.empty()) {
    std::string error;
    // Checked against the files again, since layouts may have been shown after the trace was
    // opened. A failure here gives exit_bad_input even when every expectation was met.
    if (!trace.commit(filesRead(args, &runner), error)) {
      std::cerr << "vorn-host: " << args.trace << ": " << error << '\n';
      return exit_bad_input;
    }
  }
  return exitCode(summary);
}
} // namespace

// Goes through watchedMain so that a component which ends the process itself cannot pass its own
// status off as the run's.
int run_main(int argc, char **argv) { return watchedMain(runWatched, argc, argv); }

} // namespace vorn_host
