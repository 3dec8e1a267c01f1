// session_record: what was done with the component now loaded, kept as the session file that
// `vorn-host run` replays: each step written by the one writer of session lines, with the commands it
// sent and the reply it got as its expectations. Bounded by bytes: past the limit no further step is
// kept, and the file says where it was cut and how many steps it leaves out.
#ifndef VORN_HOST_SERVE_SESSION_RECORD_H
#define VORN_HOST_SERVE_SESSION_RECORD_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "session/session.h"

namespace vorn_host {

class session_record {
public:
  // `path` is the component's directory, written as ${path}.
  session_record(std::string path, std::size_t byteLimit) : path_(std::move(path)), limit_(byteLimit) {}

  // A new life: what creating the component sent; what the last life did is forgotten.
  void begin(const std::vector<std::string> &creationSent);
  // A step carried out, what it sent, and for a request its reply; `fault` the crash it ended in. True
  // when this step is the first one the limit leaves out.
  bool add(const session_step &step, const std::vector<std::string> &sent, bool request,
           const std::optional<std::string> &reply, const std::string &fault);
  // The session file, with a head naming `library` and how to replay it (`ownDirectory`: the path is
  // the default one), and the number of `lives` the component had.
  std::string text(const std::string &library, bool ownDirectory, int lives) const;
  std::size_t bytes() const { return creation_.size() + steps_.size(); }

private:
  // An expectation of `kind` with `text`, or a comment when no line can give it (false).
  bool expect(std::string &out, step_kind kind, const std::string &text) const;

  std::string path_;
  std::size_t limit_;
  std::string creation_; // the lines after creation
  std::string steps_;    // every step kept, with its expectations
  int kept_ = 0;
  int leftOut_ = 0;
  bool ended_ = false; // a crash ended the life: nothing follows
};

} // namespace vorn_host

#endif
