/*
 * Words heap figures for a report, adding the malloc bytes only when they are nonzero and differ
 * from the counted bytes.
 */
#include "check/platform/heap_probe.h"

namespace vorn_host {
namespace check {

std::string describe(const heap_figures &f) {
  std::string out = std::to_string(f.blocks) + " blocks, " + std::to_string(f.bytes) + " bytes";
  if (f.system != 0 && f.system != f.bytes)
    out += ", " + std::to_string(f.system) + " bytes in malloc";
  return out;
}

} // namespace check
} // namespace vorn_host
