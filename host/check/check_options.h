// The arguments of `vorn-host check`.
#ifndef VORN_HOST_CHECK_OPTIONS_H
#define VORN_HOST_CHECK_OPTIONS_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_host {
namespace check {

struct check_options {
  std::string library;
  std::string path; // given to the component at creation; default: the library's directory
  std::uint32_t seed = 1;
  unsigned long events = 20000;      // soak: events on one component
  unsigned long cycles = 500;        // create/delete cycles in one process
  unsigned long reloads = 50;        // load/unload cycles of the library
  unsigned long timeout = 60;        // seconds a check may take; 0: no limit
  unsigned long explore = 2000;      // sequences played to learn the inputs before the checks
  std::string only;                  // run this one check
  std::vector<std::string> sessions; // the author's session files, whose steps seed the sequences
  std::string saveFailures;          // a directory to write failing sequences to as session files
  // Inside a process runApart started afresh: the job to run, its input file, where its end goes.
  std::string job, jobInput, resultFile;
  bool json = false;       // print the results as JSON instead of lines
  std::string jsonFile;    // also write the results as JSON to this file, the lines printed as usual
  bool list = false;       // list the checks and stop
  bool help = false;       // print the usage and stop
  bool showOutput = false; // let the component's debug output through
  bool strict = false;     // a skipped check fails the run
};

// Parses `argv[1..]`. On failure returns false with a one-line reason in `error`.
bool parseOptions(int argc, char **argv, check_options &out, std::string &error);
void writeUsage(std::ostream &out);
// The arguments that give a process started afresh the same options (library first).
std::vector<std::string> optionArguments(const check_options &o);

} // namespace check
} // namespace vorn_host

#endif
