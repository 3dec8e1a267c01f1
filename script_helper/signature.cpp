#include "signature.h"

#define VORN_STR2(x) #x
#define VORN_STR(x) VORN_STR2(x)

// GNU compilers are told to keep the text even unread; with any compiler the read in
// vorn_keep_signature keeps it referenced.
#if defined(__GNUC__)
#define VORN_KEEP_DATA __attribute__((used))
#else
#define VORN_KEEP_DATA
#endif

// Read by no code: it identifies the helper inside a built library (`strings` shows it).
VORN_KEEP_DATA const char vorn_script_helper_signature[] =
    "VORN_SIG name=vorn_script_helper,type=LIB,version=" VORN_STR(VORN_VERSION) ",date=" VORN_STR(
        VORN_DATE) ",author=the Vantrel maintainers";

void vorn_keep_signature() {
  // A volatile read the optimiser cannot drop keeps the text referenced.
  const volatile char *p = vorn_script_helper_signature;
  (void)*p;
}
