// A host for tests: the reference host's protocol side, answering commands from a per-test table.
#ifndef VORN_TESTS_TABLE_HOST_H
#define VORN_TESTS_TABLE_HOST_H

#include <map>
#include <optional>
#include <string>

#include "link/host_link.h"

namespace vorn_test {

class table_host : public vorn_host::host_link {
public:
  // Commands missing from the table are answered null.
  std::map<std::string, std::optional<std::string>> answers;
  std::optional<std::string> answer(const std::string &command) override {
    auto it = answers.find(command);
    return it == answers.end() ? std::nullopt : it->second;
  }
};

} // namespace vorn_test

#endif
