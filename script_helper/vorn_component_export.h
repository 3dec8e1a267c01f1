// VORN_COMPONENT_EXPORT(component_class): defines a component library's one export,
// `load_vorn_client_script`, with C linkage and exported under its plain name on every target.
//
// The export constructs a `component_class` (a vorn_script_helper) from (host, path): `host` is the
// host's object, not owned, possibly null; `path` is copied, null taken as empty. It returns the
// component, owned by the host until the host deletes it through the interface, or null when it
// cannot be created: its memory cannot be allocated, or it ran out of memory while it was made,
// before it sent anything (finishCreation() is false); such a component is deleted without a word.
// Neither case needs the exception machinery. It never throws. Use it once, in one source file of
// the library.
#ifndef VORN_COMPONENT_EXPORT_H
#define VORN_COMPONENT_EXPORT_H

// The export's declaration, which the definition below must match, and VORN_EXPORT_ATTRIBUTE.
#include "vorn_client_export.h"

#define VORN_COMPONENT_EXPORT(component_class)                                                               \
  extern "C" VORN_EXPORT_ATTRIBUTE vorn_client_callback *load_vorn_client_script(vorn_client_callback *host, \
                                                                                 const char *path) {         \
    try {                                                                                                    \
      /* The helper's operator new is malloc's: null, not an exception, when memory runs out. */             \
      component_class *component = new component_class(host, path ? path : "");                              \
      if (component != nullptr && !component->finishCreation()) {                                            \
        vorn_client_delete(component);                                                                       \
        return nullptr;                                                                                      \
      }                                                                                                      \
      return component;                                                                                      \
    } catch (...) {                                                                                          \
      return nullptr;                                                                                        \
    }                                                                                                        \
  }

#endif
