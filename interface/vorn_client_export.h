// The one export of a component library: its name, its function type and its declaration, with C
// linkage (a host looks it up by the plain name).
//
// `host` is the host's object, not owned by the component and possibly null; `path` is a NUL-terminated
// directory text (the component copies it). The result is the component, owned by the host until it
// deletes it through the interface (vorn_client_delete), or null when none could be created.
//
// A library defines it once (the script helper's VORN_COMPONENT_EXPORT does); including this header
// where it is defined makes the compiler hold the definition to this declaration. A host resolves it
// by vorn_client_export_name and calls it through a vorn_client_load_function pointer.
#ifndef VORN_CLIENT_EXPORT_H
#define VORN_CLIENT_EXPORT_H

#include "vorn_client_callback.h"

// Exported under its plain name: a directive on Windows, default visibility elsewhere.
#if defined(_WIN32)
#define VORN_EXPORT_ATTRIBUTE __declspec(dllexport)
#elif defined(__GNUC__)
#define VORN_EXPORT_ATTRIBUTE __attribute__((visibility("default")))
#else
#define VORN_EXPORT_ATTRIBUTE
#endif

extern "C" {
typedef vorn_client_callback *vorn_client_load_function(vorn_client_callback *host, const char *path);
}

// The name a host looks the export up by.
inline constexpr char vorn_client_export_name[] = "load_vorn_client_script";

extern "C" VORN_EXPORT_ATTRIBUTE vorn_client_load_function load_vorn_client_script;

#endif
