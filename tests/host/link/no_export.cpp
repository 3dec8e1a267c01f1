// A library that is not a component: it exports something, but not the component export.
#if defined(_WIN32)
#define NO_EXPORT_VISIBLE __declspec(dllexport)
#else
#define NO_EXPORT_VISIBLE __attribute__((visibility("default")))
#endif

extern "C" NO_EXPORT_VISIBLE int not_a_component() { return 0; }
