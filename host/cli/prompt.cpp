#include "cli/prompt.h"

#include "cli/prompt_input.h"
#include "cli/run_command.h"
#include "session/session.h"
#include "session/transcript_sink.h"

namespace vorn_host {

namespace {
// The line without the spaces around it.
std::string trimmed(const std::string &line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return std::string();
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}
} // namespace

void writePromptGreeting(std::ostream &out) {
  out << "vorn-host: type steps, \"help\" for the list, \"quit\" to end\n";
  writeTranscriptLegend(out);
}

void writePromptWords(std::ostream &out) {
  out << "At the prompt also:\n"
         "  create                           create the component again after delete\n"
         "  reload                           delete the component, load its library again (rebuilt)\n"
         "                                   and create it\n"
         "  legend                           how to read the transcript\n"
         "  help                             this list\n"
         "  quit                             delete the component if it is there and end (or end of input)\n";
}

run_summary runPrompt(session_runner &runner, const std::string &path, std::ostream &out) {
  session_parser parser(path);
  prompt_input input;
  std::string line;
  int number = 1;
  for (;; ++number) {
    if (!input.read("vorn> ", line)) {
      out << '\n'; // the end of the input ends the prompt's line
      break;
    }
    const std::string word = trimmed(line);
    const std::string where = "line " + std::to_string(number);
    if (word == "quit" || word == "exit")
      break;
    if (word == "help") {
      writeStepHelp(out);
      writePromptWords(out);
      continue;
    }
    if (word == "legend") {
      writeTranscriptLegend(out);
      continue;
    }
    if (word == "create" || word == "reload") {
      if (word == "create" ? runner.create(where) : runner.reload(where))
        parser = session_parser(path); // a new life: the steps start again after a creation
      continue;
    }
    session_step step;
    bool isStep = false;
    std::string error;
    if (!parser.parseLine(line, number, step, isStep, error))
      out << "   not a step: " << error << '\n';
    else if (isStep)
      runner.run(step, where);
  }
  return runner.finish();
}

} // namespace vorn_host
