// Writes 100 MB to its standard output at its first creation in a process (loaded again or not):
// "line 0", then lines of dots, then "the last line". The checker keeps the head and the tail of it,
// not the whole.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../plain_component.h"

class floods_output : public plain_component {
public:
  floods_output(vorn_client_callback *host, const char *path) : plain_component(host, path) {
    if (std::getenv("FLOODS_OUTPUT_DONE") != nullptr)
      return;
    setenv("FLOODS_OUTPUT_DONE", "1", 1);
    std::string dots;
    while (dots.size() < 1000 * 1000)
      dots += "...............................................................\n";
    std::fputs("line 0\n", stdout);
    for (int i = 0; i < 100; ++i)
      std::fwrite(dots.data(), 1, dots.size(), stdout);
    std::fputs("the last line\n", stdout);
    std::fflush(stdout);
  }
};

VORN_COMPONENT_EXPORT(floods_output)
