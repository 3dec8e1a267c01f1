#include "cli/prompt.h"

#include "cli/prompt_input.h"
#include "session/session.h"
#include "session/transcript_sink.h"

namespace vorn_host {

void writePromptGreeting(std::ostream &out) {
  out << "vorn-host: type steps, \"help\" for the list, \"quit\" to end\n";
  writeTranscriptLegend(out);
}

run_summary runPrompt(session_runner &runner, const std::string &path, std::ostream &out) {
  // The session steps and the prompt's own words (session.cpp's table marks them prompt-only).
  session_parser parser(path, true);
  prompt_input input;
  std::string line;
  for (int number = 1;; ++number) {
    const prompt_read got = input.read("vorn> ", line);
    if (got == prompt_read::end) {
      out << '\n'; // the end of the input ends the prompt's line
      break;
    }
    if (got == prompt_read::cancelled) {
      --number; // Ctrl-C: the line is dropped, the next one takes its number
      continue;
    }
    const std::string where = "line " + std::to_string(number);
    session_step step;
    bool isStep = false;
    std::string error;
    if (!parser.parseLine(line, number, step, isStep, error)) {
      // The prompt's user may not know the steps yet: say where the list is.
      out << "   not a step: " << error << " (\"help\" lists the steps)\n";
      continue;
    }
    if (!isStep)
      continue;
    if (step.kind == step_kind::quit)
      break;
    switch (step.kind) {
    case step_kind::help:
      writeStepList(out, true);
      break;
    case step_kind::legend:
      writeTranscriptLegend(out);
      break;
    case step_kind::create:
      runner.create(where);
      break;
    case step_kind::reload:
      runner.reload(where);
      break;
    default:
      runner.run(step, where);
    }
  }
  return runner.finish();
}

} // namespace vorn_host
