#include "signature.h"

#define VORN_STR2(x) #x
#define VORN_STR(x) VORN_STR2(x)

// Read by no code: it identifies the helper inside a built library (`strings` shows it).
__attribute__((used)) const char vorn_script_helper_signature[] =
    "VORN_SIG name=vorn_script_helper,type=LIB,version=" VORN_STR(VORN_VERSION) ",date=" VORN_STR(
        VORN_DATE) ",author=the Vantrel maintainers";

void vorn_keep_signature() {
  // A volatile read the optimiser cannot drop keeps the text referenced.
  const volatile char *p = vorn_script_helper_signature;
  (void)*p;
}
