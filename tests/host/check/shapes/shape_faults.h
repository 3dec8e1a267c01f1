// What the shapes' planted faults share: a block lost on purpose (through a volatile pointer, so that
// no optimiser drops it) and a write through null. SHAPE_FAULT names the fault a build plants.
#ifndef VORN_TESTS_SHAPE_FAULTS_H
#define VORN_TESTS_SHAPE_FAULTS_H

#include <cstdlib>

#include "vorn_script_helper.h"

#ifndef SHAPE_FAULT
#define SHAPE_FAULT 0
#endif

namespace shape {

inline void *volatile lost = nullptr;
inline void lose(std::size_t bytes) { lost = std::malloc(bytes); }
inline void crash() {
  volatile int *volatile nowhere = nullptr; // both volatile: no optimiser drops the store
  *nowhere = 0;
}

// The reply of a component that offers one number: "NAME=N" to return=NAME, NAME's request to
// _commands, nothing to the rest.
inline vorn_string offered(parent_notice *notice, const char *name, int value) {
  if (notice->command() == "return" && notice->value() == name)
    return vorn_string(name) + "=" + vorn_string(value, 0, 0, 10);
  if (notice->command() == "_commands")
    return vorn_string("return=") + name;
  return vorn_string();
}

// A TG answer as the host gave it, never handed back here (the faults that mishandle it do that);
// null with no host.
inline const char *askedByHand(vorn_client_callback *host, const char *command) {
  return host ? static_cast<const char *>(host->callback(const_cast<char *>(command), 0)) : nullptr;
}

} // namespace shape

#endif
