// An address no code may read: a datum the protocol says is never read is handed over as one, so a
// component that reads it anyway crashes where the checker sees it.
#ifndef VORN_HOST_CHECK_UNREADABLE_PAGE_H
#define VORN_HOST_CHECK_UNREADABLE_PAGE_H

namespace vorn_host {
namespace check {

// The start of a page reserved without access for the life of the process (never null).
void *unreadableAddress();

} // namespace check
} // namespace vorn_host

#endif
