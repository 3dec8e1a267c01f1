// The checker's jobs: the pieces of work runApart runs in a process of its own, by name.
#ifndef VORN_HOST_CHECK_JOBS_H
#define VORN_HOST_CHECK_JOBS_H

#include <string>

#include "check/check_options.h"
#include "check/platform/isolation.h"

namespace vorn_host {
namespace check {

// Runs `job` in this process and gives back its result as a text. Throws what the work throws.
std::string runJob(const check_options &o, const apart_job &job);

// runJob's end framed for the way back: what it returned, or the exception that left it.
std::string runJobFramed(const check_options &o, const apart_job &job);
// Reads a framed end into `end` (returned or exception); false when the frame is not whole.
bool unframe(const std::string &framed, apart_end &end);

} // namespace check
} // namespace vorn_host

#endif
