// Runs one case a given number of times, for counting instructions under callgrind:
//   vorn_bench_driver CASE component|baseline RUNS
// Two runs at different RUNS, differenced, give the instructions of one run without set-up.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_cases.h"

int main(int argc, char **argv) {
  using namespace vorn_bench;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (std::size_t i = 0; i < bench_case_count; ++i)
      std::printf("%s %s\n", bench_cases[i].name, bench_cases[i].baseline ? "baseline" : "-");
    return 0;
  }
  const bench_case *c = argc == 4 ? findCase(argv[1]) : nullptr;
  const bool baseline = argc == 4 && std::strcmp(argv[2], "baseline") == 0;
  char *end = nullptr;
  const long runs = argc == 4 ? std::strtol(argv[3], &end, 10) : 0;
  if (c == nullptr || (!baseline && std::strcmp(argv[2], "component") != 0) || *end != '\0' || runs < 0 ||
      (baseline && c->baseline == nullptr)) {
    std::fprintf(stderr, "usage: %s CASE component|baseline RUNS (cases: %s --list)\n", argv[0], argv[0]);
    return 2;
  }
  context_ptr context = makeContext(c->needsComponent);
  if (!context)
    return 1;
  const bench_step step = baseline ? c->baseline : c->component;
  for (long i = 0; i < runs; ++i)
    step(*context);
  return 0;
}
