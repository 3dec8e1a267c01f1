// Texts in pages of their own that become unreadable when retired: a component that reads a TG or
// XI answer after handing it back faults on the spot, and the fault is recognised as that.
#ifndef VORN_HOST_CHECK_GUARDED_PAGES_H
#define VORN_HOST_CHECK_GUARDED_PAGES_H

namespace vorn_host {
namespace check {

// A copy of `text` in fresh pages; null when none could be mapped (the caller hands over the
// original then).
void *guardedCopy(const char *text);
// Makes the pages of a copy unreadable. The last few hundred stay reserved so that a late read
// faults; older ones are given back.
void retireGuarded(void *copy);
// True when `address` lies in the pages of a retired copy (safe in a signal or exception handler).
bool retiredAddress(const void *address);
// Name of the rule a fault in retired pages breaks, as noteVerdict records it.
extern const char readAfterHandBack[]; // "answer-not-read-after"

} // namespace check
} // namespace vorn_host

#endif
