// The names a component project is written with, and the class names it refuses: every name whose
// project would not build, or would not build on one of the platforms the kit targets.
#ifndef VORN_HOST_CLI_PROJECT_NAMES_H
#define VORN_HOST_CLI_PROJECT_NAMES_H

#include <string>

namespace vorn_host {

// The names a project is written with, made from the component's class name.
struct project_names {
  std::string className; // as given: "MyCounter"
  std::string fileStem;  // its files: "my_counter"
  std::string guard;     // its header guard's stem: "MY_COUNTER"
  std::string docs;      // the folder of the installed guides, named in its README
};

// Checks a component's class name and makes the names from it (`docs` is left empty). False with
// the reason when the project would not build: not an identifier a class may take (letters, digits
// and '_', beginning with a letter, no "__"), a C++ keyword, a CMake target name CMake or CTest
// reserve, a device name Windows gives every folder, a header that would shadow one of the kit's
// (compared as a case-insensitive file system does), a macro of the compilers or of the headers, a
// name those headers declare at global scope, or one the project's own code uses.
bool makeProjectNames(const std::string &className, project_names &names, std::string &reason);

// `text` in lower case (ASCII letters only).
std::string lowerCase(std::string text);

// `text` with the template's names (NewComponent, new_component, NEW_COMPONENT, and NEW_COMPONENT_DOCS
// for the guides' folder) replaced by `names`.
std::string withProjectNames(const std::string &text, const project_names &names);

} // namespace vorn_host

#endif
