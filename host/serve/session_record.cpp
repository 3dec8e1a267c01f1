/*
 * Builds a session file's text as the steps happen. begin() resets the record and writes what
 * creation sent; add() formats each step with its expectations as one block, which is kept whole
 * or left out whole; text() joins the head, the creation lines, the steps and a note of any cut. A
 * crash closes the record until the next begin().
 */
#include "serve/session_record.h"

#include "session/session_format.h"

namespace vorn_host {

bool session_record::expect(std::string &out, step_kind kind, const std::string &text) const {
  session_step check;
  check.kind = kind;
  check.text = text;
  std::string line, error;
  if (formatStep(check, path_, line, error)) {
    out += line + '\n';
    return true;
  }
  out += sessionComment("not checked (" + error + "): " + text) + '\n';
  return false;
}

void session_record::begin(const std::vector<std::string> &creationSent) {
  creation_.clear();
  steps_.clear();
  kept_ = leftOut_ = 0;
  ended_ = false;
  // A command no line can check is left as a comment, and then, for its step, "expect nothing-else"
  // too (the command it would have taken is still there).
  bool whole = true;
  // expect() stands left of && so that it runs for every command; with `whole` first, one failure
  // would drop all the later commands from the file.
  for (const std::string &c : creationSent)
    whole = expect(creation_, step_kind::expect_sent, c) && whole;
  if (whole)
    creation_ += "expect nothing-else\n";
}

bool session_record::add(const session_step &step, const std::vector<std::string> &sent, bool request,
                         const std::optional<std::string> &reply, const std::string &fault) {
  if (ended_)
    return false;
  std::string block = "\n", line, error;
  block += formatStep(step, path_, line, error) ? line
                                                : sessionComment("not saved (" + error + "): " + step.source);
  block += '\n';
  bool whole = true;
  for (const std::string &c : sent)
    whole = expect(block, step_kind::expect_sent, c) && whole;
  if (!fault.empty()) {
    block += sessionComment("the component crashed here: " + fault) + '\n';
    // Set even if this block is then left out by the limit; later calls return at the top and are
    // not counted in leftOut_.
    ended_ = true;
  } else {
    // Only the sent commands decide this line; a reply that no line can give becomes a comment and
    // leaves `whole` alone.
    if (whole)
      block += "expect nothing-else\n";
    if (request && reply)
      expect(block, step_kind::expect_reply, *reply);
    else if (request)
      block += "expect no-reply\n";
  }
  // With a limit of 1000 and 950 bytes held, a 60-byte block is left out and returns true; a
  // 10-byte one after it would fit, but is left out too and returns false. The creation lines
  // count towards the limit but are never cut.
  if (leftOut_ > 0 || bytes() + block.size() > limit_)
    return ++leftOut_ == 1; // once cut, every later step is left out: what is kept still replays
  steps_ += block;
  ++kept_;
  return false;
}

std::string session_record::text(const std::string &library, bool ownDirectory, int lives) const {
  std::string out = "# Saved by vorn-host serve: what was done on the panel of " + library + ".\n" +
                    "# Replay it with: vorn-host run " + library + (ownDirectory ? "" : " --path " + path_) +
                    " FILE\n";
  if (lives > 1)
    out += "# The component was created " + std::to_string(lives) +
           " times in this run; this is what was done since the last creation.\n";
  out += "\n# Created, the component sends:\n" + creation_ + steps_;
  if (leftOut_ > 0)
    out += "\n# Cut here: the record is kept to " + std::to_string(limit_) + " bytes; the " +
           std::to_string(leftOut_) + " steps done after these " + std::to_string(kept_) +
           " are not saved.\n";
  return out;
}

} // namespace vorn_host
