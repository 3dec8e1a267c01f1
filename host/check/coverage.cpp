/*
 * Turns coverage figures into a sentence for the report, and into a row of fields that can be read
 * back. Reading mirrors writing: six numbers, then as many names as the sixth number says, then
 * the reason, so a field added on one side must be added at the same place on the other.
 */
#include "check/coverage.h"

#include <cstdio>

#include "check/record_fields.h"

namespace vorn_host {
namespace check {

std::string coverage_summary::describe() const {
  if (!instrumented)
    return "coverage unknown: " + why;
  std::string out;
  // Without a known total no share can be worked out, and the division by zero is avoided; 120
  // reached of 145 sites prints as 83%.
  if (sites != 0) {
    char share[64];
    std::snprintf(share, sizeof share, "%.0f%%", 100.0 * double(reached) / double(sites));
    out = "reached " + std::string(share) + " of the component's own code (" + std::to_string(reached) +
          " of " + std::to_string(sites) + " places in its own functions)";
  } else {
    out = "reached " + std::to_string(reached) + " places of the component's own code (" + why + ")";
  }
  if (functions != 0) {
    out += ", " + std::to_string(functionsReached) + " of " + std::to_string(functions) + " functions";
    if (!neverReached.empty()) {
      out += "; never reached:";
      // Up to 19 names are listed in full; 20 are cut to 16 "and 4 more", so the tail never stands
      // for fewer than four.
      const std::size_t shown = neverReached.size() < 20 ? neverReached.size() : 16;
      for (std::size_t i = 0; i < shown; ++i)
        out += (i ? ", " : " ") + neverReached[i];
      if (shown < neverReached.size())
        out += " and " + std::to_string(neverReached.size() - shown) + " more";
    }
  }
  return out;
}

std::string coverage_summary::serialize() const {
  std::string out;
  for (std::size_t n :
       {std::size_t(instrumented), sites, reached, functions, functionsReached, neverReached.size()})
    putField(out, std::to_string(n));
  for (const std::string &f : neverReached)
    putField(out, f);
  putField(out, why);
  return out;
}

bool coverage_summary::deserialize(const std::string &text, std::size_t &at) {
  std::string f[6];
  for (std::string &field : f)
    if (!takeField(text, at, field))
      return false;
  instrumented = f[0] == "1";
  sites = std::stoul(f[1]);
  reached = std::stoul(f[2]);
  functions = std::stoul(f[3]);
  functionsReached = std::stoul(f[4]);
  neverReached.assign(std::stoul(f[5]), std::string());
  for (std::string &n : neverReached)
    if (!takeField(text, at, n))
      return false;
  return takeField(text, at, why);
}

} // namespace check
} // namespace vorn_host
