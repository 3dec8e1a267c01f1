// Exploration: before the checks, sequences are played on fresh components and everything the
// component shows is learned from (panels shown after any step, values it sends, replies, properties,
// the operands of its comparisons when it is built for checking). Sequences that reach new code (or,
// uninstrumented, a new panel or value) are kept as a corpus the checks replay and grow from, as a
// coverage-guided fuzzer keeps its inputs. Deterministic for a seed: a play that ends the process is
// found again by playing up to it.
#ifndef VORN_HOST_CHECK_EXPLORE_H
#define VORN_HOST_CHECK_EXPLORE_H

#include <cstddef>
#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/inputs.h"
#include "link/component_library.h"

namespace vorn_host {
namespace check {

// Learns the inputs and explores with `o.explore` plays, in this process. With `stopBefore`, stops
// before that play (counted from 1) and gives the sequence it would have played in `pending`.
void explore(const component_library &library, const check_options &o, input_vocabulary &inputs,
             std::size_t stopBefore = 0, std::vector<step> *pending = nullptr);

// The job "explore": its input is the play to stop before ("0": none); its output the inputs learned
// and the pending sequence.
std::string exploreJob(const check_options &o, const std::string &input);

// Explores in a process of its own. A play that ends that process (a crash, an exit, a hang) is
// found again by exploring up to it; its sequence is put first in the corpus, for the checks to
// report with their rules. False with the reason when the component cannot be explored at all.
bool exploreApart(const check_options &o, input_vocabulary &inputs, std::string &error);

// The inputs explored once for every check of this run: checks started by forking find them here.
void shareInputs(const input_vocabulary &inputs);
const input_vocabulary *sharedInputs();

} // namespace check
} // namespace vorn_host

#endif
