// Texts packed into one record as "<length>:<bytes>" fields, so that any bytes survive a trip between
// processes (results, sequences, learned inputs).
#ifndef VORN_HOST_CHECK_RECORD_FIELDS_H
#define VORN_HOST_CHECK_RECORD_FIELDS_H

#include <cstddef>
#include <string>

namespace vorn_host {
namespace check {

void putField(std::string &out, const std::string &field);
// Reads the field at `at` and moves `at` past it; false when the record is not whole there.
bool takeField(const std::string &in, std::size_t &at, std::string &field);

} // namespace check
} // namespace vorn_host

#endif
