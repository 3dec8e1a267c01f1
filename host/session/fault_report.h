// fault_report: the step_watch that makes a session's faults reported. Before each call into the
// component it flushes the run's outputs, so nothing written so far is lost, and arms a
// component_guard with what a fault there would add to each: the step's ERROR line and the summary
// with that step counted as not carried out, in the transcript's own formats, and one line on the
// error stream ("vorn-host: the component crashed: signal SIGSEGV (...) at x.session:4").
#ifndef VORN_HOST_FAULT_REPORT_H
#define VORN_HOST_FAULT_REPORT_H

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "session/component_guard.h"
#include "session/session_runner.h"

namespace vorn_host {

class fault_report : public step_watch {
public:
  explicit fault_report(component_guard &guard) : guard_(guard) {}

  // The outputs, each a stream and the file descriptor under it.
  void addText(std::ostream &out, int fd) { outputs_.push_back({&out, fd, format::text}); }
  void addJson(std::ostream &out, int fd) { outputs_.push_back({&out, fd, format::json}); }
  void addErrors(std::ostream &out, int fd) { outputs_.push_back({&out, fd, format::errors}); }
  // Asked at each step for the files to rename when a fault ends the process.
  void renamesOnFault(std::function<std::vector<fault_rename>()> renames) { renames_ = std::move(renames); }

  void entering(const std::string &where, const std::string &place, const run_summary &soFar) override;
  void left() override { guard_.disarm(); }

private:
  enum class format { text, json, errors };
  struct output {
    std::ostream *stream;
    int fd;
    format kind;
  };

  component_guard &guard_;
  std::vector<output> outputs_;
  std::function<std::vector<fault_rename>()> renames_;
};

} // namespace vorn_host

#endif
