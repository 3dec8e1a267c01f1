// The names a component project cannot take, asked of the compilers the kit targets when vorn-host
// is built (reserved_names.cmake generates their definition): macros that would replace the class's
// name, names the included headers declare at global scope, and the kit's header files.
#ifndef VORN_HOST_CLI_RESERVED_NAMES_H
#define VORN_HOST_CLI_RESERVED_NAMES_H

namespace vorn_host {

enum class reserved_kind { macro, global };

struct reserved_name {
  const char *name;
  reserved_kind kind;
  const char *why; // "predefined by g++ -m32", "declared at global scope by ... (g++)"
};

// Sorted by name (strcmp order).
extern const reserved_name reserved_names[];
extern const unsigned reserved_name_count;

// The file names of the headers at the top of the package's include folder ("vorn_string.h").
extern const char *const kit_header_names[];
extern const unsigned kit_header_count;

} // namespace vorn_host

#endif
