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
// A framed end sealed with the token the checker hands the job only once its work is done, so that
// a frame written by anything else in the job's process (a component's code, at load time) is told
// apart: it cannot carry a token that did not exist yet.
std::string sealed(const std::string &token, const std::string &framed);
// Reads a sealed end into `end` (returned or exception); false when it is not whole or its token is
// not `token`.
bool unframe(const std::string &received, const std::string &token, apart_end &end);
// A fresh random token (32 hexadecimal digits) from the system's source of randomness.
std::string freshToken();

} // namespace check
} // namespace vorn_host

#endif
