// A test host of one's own on the installed host library: loads a component library made by
// `vorn-host new Counter`, answers its commands from a table, gives it an event and a request,
// deletes it, and fails unless it saw what the counter sends and no ownership rule was broken.
//   own_host LIBRARY DIR
#include <iostream>
#include <string>

#include "decimal.h" // the author's own, not text/decimal.h
#include "link/component_library.h"
#include "link/host_link.h"
#include "panel/panel_host.h"
#include "session.h" // the author's own, not session/session.h
#include "session/session_runner.h"
#include "text/decimal.h"

namespace {
// Answers the step field's "TG" with 2 and every other command "ok".
class table_host : public vorn_host::host_link {
public:
  std::optional<std::string> answer(const std::string &command) override {
    return std::string(command == "TG '1' 'step' 'text'" ? "text=2" : "ok");
  }
};

int fail(const std::string &why) {
  std::cerr << "own_host: " << why << "\n";
  return 1;
}
} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    return fail("usage: own_host LIBRARY DIR");
  std::cout << ownSession() << ", " << ownDecimal() << "\n";
  vorn_host::component_library library;
  if (!library.open(argv[1]))
    return fail(library.error());
  {
    table_host host;
    host.attach(library.create(&host, argv[2]));
    if (host.component() == nullptr)
      return fail("the component was not created");
    host.controlEvent("1", "add", "click");
    const std::optional<std::string> reply = host.parentRequest("return=total");
    host.destroy();
    for (const std::string &command : host.commands())
      std::cout << "  " << command << "\n";
    const std::vector<std::string> expected = {"PS '1' '" + std::string(argv[2]) + "/p1.vorn_ui'",
                                               "TG '1' 'step' 'text'", "TP 'text=2' '1' 'total'", "AS"};
    if (host.commands() != expected)
      return fail("the commands differ from PS, TG '1' 'step' 'text', TP 'text=2' '1' 'total', AS");
    if (reply != std::optional<std::string>("total=2"))
      return fail("the reply to return=total was not total=2");
    if (!host.breaches().empty())
      return fail(std::to_string(host.breaches().size()) + " ownership rules broken");
  }
  std::cout << "own_host: passed\n";
  return 0;
}
