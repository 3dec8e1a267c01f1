// Storage in pages of its own that becomes unreadable when retired: a component that reads a text the
// host took back (a TG or XI answer after its hand-back, a request or event text after its call)
// faults on the spot, and the fault is recognised as a breach of the rule the pages were retired with.
#ifndef VORN_HOST_CHECK_GUARDED_PAGES_H
#define VORN_HOST_CHECK_GUARDED_PAGES_H

#include <cstddef>

namespace vorn_host {
namespace check {

// `bytes` of writable storage in pages of its own (not cleared: pages retired long ago may be opened
// again); null when none could be mapped.
void *guardedBlock(std::size_t bytes);
// Makes the pages of a block unreadable; a later access faults as a breach of `rule` (a rule's name,
// in static storage). The last few hundred stay reserved so that a late read faults; older ones are
// given back.
void retireGuarded(void *block, const char *rule);
// The rule of the retired pages `address` lies in, or null (safe in a signal or exception handler).
const char *retiredRule(const void *address);

} // namespace check
} // namespace vorn_host

#endif
