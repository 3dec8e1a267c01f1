/*
 * Turns a named job into a text and carries its end between processes. runJobFramed calls runJob
 * and writes two fields, the kind of end and its text; sealed puts a token field in front; unframe
 * reads the three back in that same order. A change to the fields on one side must be made on the
 * other.
 */
#include "check/jobs.h"

#include <exception>
#include <random>
#include <stdexcept>
#include <typeinfo>

#include "check/checks.h"
#include "check/explore.h"
#include "check/guarded_component.h"
#include "check/record_fields.h"
#include "check/sequence_play.h"

namespace vorn_host {
namespace check {

std::string runJob(const check_options &o, const apart_job &job) {
  if (job.name == "play")
    return playJob(o, job.input);
  if (job.name == "explore")
    return exploreJob(o, job.input);
  if (job.name == "shrink")
    return shrinkJob(o, job.input);
  // An input that matches no check falls through to the throw below, like an unknown job name.
  if (job.name == "check")
    for (const check_entry &c : allChecks())
      if (job.input == c.name) {
        check_result r = c.run(o);
        r.name = c.name;
        r.facts = established();
        return serialize(r);
      }
  throw std::invalid_argument("no job " + job.name + " " + job.input);
}

std::string runJobFramed(const check_options &o, const apart_job &job) {
  std::string framed;
  try {
    // The job finishes before the first field is written, so a throw leaves the frame empty for
    // the handlers.
    const std::string result = runJob(o, job);
    putField(framed, "returned");
    putField(framed, result);
  } catch (const component_threw &e) {
    putField(framed, "exception");
    putField(framed, e.what());
  } catch (const std::exception &e) {
    putField(framed, "exception");
    putField(framed, exceptionTypeName(typeid(e)) + ": " + e.what());
  } catch (...) {
    putField(framed, "exception");
    putField(framed, "an exception of a type not derived from std::exception");
  }
  return framed;
}

std::string sealed(const std::string &token, const std::string &framed) {
  std::string out;
  putField(out, token);
  return out + framed;
}

bool unframe(const std::string &received, const std::string &token, apart_end &end) {
  std::size_t at = 0;
  std::string seal, how, text;
  // An empty token is refused outright, and so are bytes left over after the third field.
  if (token.empty() || !takeField(received, at, seal) || seal != token || !takeField(received, at, how) ||
      !takeField(received, at, text) || at != received.size())
    return false;
  if (how == "returned") {
    end.ended = apart_end::how::returned;
    end.output = text;
  } else if (how == "exception") {
    end.ended = apart_end::how::exception;
    end.words = "threw " + text;
  } else {
    return false;
  }
  return true;
}

std::string freshToken() {
  std::random_device source; // the system's: /dev/urandom, or the platform's cryptographic source
  static const char hex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    const unsigned int word = source();
    // Lowest four bits first: 0x1234abcd gives "dcba4321", and four such words make the 32 digits.
    for (int nibble = 0; nibble < 8; ++nibble)
      token += hex[(word >> (4 * nibble)) & 15u];
  }
  return token;
}

} // namespace check
} // namespace vorn_host
