// `vorn-host new NAME [DIR]`: writes a component project that builds against the installed package
// and passes its own tests as it is (the files of host/cli/templates, named after the component).
#ifndef VORN_HOST_CLI_NEW_COMMAND_H
#define VORN_HOST_CLI_NEW_COMMAND_H

#include <string>

#include "cli/exit_codes.h"

namespace vorn_host {

// The names a project is written with, made from the component's class name.
struct project_names {
  std::string className; // as given: "MyCounter"
  std::string fileStem;  // its files: "my_counter"
  std::string guard;     // its header guard's stem: "MY_COUNTER"
};

// Checks a component's class name: letters, digits and '_', beginning with a letter, no "__", not a
// C++ keyword nor a name the helper's headers declare. False with the reason.
bool makeProjectNames(const std::string &className, project_names &names, std::string &reason);

// `text` with the template's names (NewComponent, new_component, NEW_COMPONENT) replaced by `names`.
std::string withProjectNames(const std::string &text, const project_names &names);

// `argv[0]` is "new". Writes every file or none: 0 when written, 2 (bad input) when nothing was
// written (a bad name, a file that exists already, a directory that cannot be written).
int new_main(int argc, char **argv);

} // namespace vorn_host

#endif
