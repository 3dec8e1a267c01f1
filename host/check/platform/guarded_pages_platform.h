// The calls each platform gives the guarded pages (guarded_ring.cpp keeps the bookkeeping).
#ifndef VORN_HOST_CHECK_GUARDED_PAGES_PLATFORM_H
#define VORN_HOST_CHECK_GUARDED_PAGES_PLATFORM_H

#include <cstddef>

namespace vorn_host {
namespace check {
namespace pages {

// `length` bytes (a whole number of pages) readable and writable, or null. The first call also
// arms what recognises a fault in retired pages, where the platform needs that.
void *map(std::size_t length);
void forbid(void *start, std::size_t length); // no access from now on
void allow(void *start, std::size_t length);  // readable and writable again
void unmap(void *start, std::size_t length);
std::size_t size(); // of one page

} // namespace pages
} // namespace check
} // namespace vorn_host

#endif
