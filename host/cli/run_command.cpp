#include "cli/run_command.h"

#include <cstdio>
#include <filesystem>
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

#include "session/session.h"
#include "session/session_runner.h"

namespace vorn_host {

namespace {
// A layout file that cannot be read is bad input, as a bad session line is; then what failed.
int exitCode(const run_summary &s) {
  if (s.badLayouts > 0)
    return exit_bad_input;
  return s.passed() ? exit_passed : exit_failed;
}

struct run_arguments {
  std::string library;
  std::string path;
  bool pathGiven = false;
  std::string trace;
  std::string session; // empty: the prompt or standard input; "-": standard input
};

bool stdinIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

bool usageError(const std::string &text) {
  std::cerr << "vorn-host run: " << text << "\nsee: vorn-host --help\n";
  return false;
}

bool parseArguments(int argc, char **argv, run_arguments &args) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--path" || a == "--trace") {
      if (i + 1 == argc)
        return usageError(a + " needs a value");
      (a == "--path" ? args.path : args.trace) = argv[++i];
      args.pathGiven = args.pathGiven || a == "--path";
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return usageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > 2)
    return usageError(positional.empty() ? "which library? vorn-host run LIBRARY [SESSION]"
                                         : "too many arguments; one library and at most one session");
  args.library = positional[0];
  if (positional.size() == 2)
    args.session = positional[1];
  if (!args.pathGiven)
    args.path = std::filesystem::path(args.library).parent_path().string();
  return true;
}

int runPrompt(session_runner &runner, const std::string &path) {
  session_parser parser(path);
  std::cout << "vorn-host: type steps, \"help\" for the list, \"quit\" to end\n";
  std::string line;
  for (int number = 1;; ++number) {
    std::cout << "vorn> " << std::flush;
    if (!std::getline(std::cin, line))
      break;
    if (line == "quit" || line == "exit")
      break;
    if (line == "help") {
      writeStepHelp(std::cout);
      continue;
    }
    session_step step;
    bool isStep = false;
    std::string error;
    if (!parser.parseLine(line, number, step, isStep, error))
      std::cout << "   not a step: " << error << '\n';
    else if (isStep)
      runner.run(step, "line " + std::to_string(number));
  }
  return exitCode(runner.finish());
}
} // namespace

void writeStepHelp(std::ostream &out) { writeStepList(out); }

int run_main(int argc, char **argv) {
  run_arguments args;
  if (!parseArguments(argc, argv, args))
    return exit_bad_input;

  std::vector<session_step> steps;
  const bool prompt = args.session.empty() && stdinIsTerminal();
  const std::string sessionName = args.session.empty() || args.session == "-" ? "<stdin>" : args.session;
  if (!prompt) {
    std::string text, error;
    if (!readSessionFile(args.session, text, error)) {
      std::cerr << "vorn-host: " << error << '\n';
      return exit_bad_input;
    }
    std::vector<std::string> errors;
    steps = parseSession(text, sessionName, args.path, errors);
    for (const std::string &e : errors)
      std::cerr << e << '\n';
    if (!errors.empty())
      return exit_bad_input;
  }

  std::ofstream traceFile;
  if (!args.trace.empty()) {
    traceFile.open(args.trace, std::ios::binary | std::ios::trunc);
    if (!traceFile) {
      std::cerr << "vorn-host: " << args.trace << ": cannot write the trace\n";
      return exit_bad_input;
    }
  }
  text_transcript text(std::cout);
  json_transcript json(traceFile);
  transcript_tee sinks;
  sinks.add(text);
  if (traceFile.is_open())
    sinks.add(json);

  session_runner runner(sinks, std::cerr);
  if (!runner.start(args.library, args.path))
    return exit_bad_input;
  if (prompt)
    return runPrompt(runner, args.path);
  for (const session_step &step : steps)
    runner.run(step, sessionName + ":" + std::to_string(step.line));
  return exitCode(runner.finish());
}

} // namespace vorn_host
