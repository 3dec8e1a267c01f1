// The library's one export: the host creates the component through it.
#include <new>

#include "vantrel.h"

#if defined(_WIN32)
#define VORN_EXPORT __declspec(dllexport)
#else
#define VORN_EXPORT __attribute__((visibility("default")))
#endif

// `host`: the host's object, not owned, may be null. `path`: the directory of the panel files, copied;
// null is taken as empty. Returns the component, owned by the host until it deletes it through the
// interface, or null when it cannot be created. Never throws.
extern "C" VORN_EXPORT vorn_client_callback *load_vorn_client_script(vorn_client_callback *host,
                                                                     const char *path) {
  try {
    return new (std::nothrow) Vantrel(host, path ? path : "");
  } catch (...) {
    return nullptr;
  }
}
