// Fails when a path makes other than the heap allocations the protocol needs: every case with a
// target is run several times on one component and each run is counted. The count must equal the
// target, so the paths that must allocate (the record's copy, the reply block, the component)
// also show that the counter sees the library's allocations. Exact and machine-independent,
// unlike the timings, so CI enforces it.
#include <cstdio>

#include "allocation_counter.h"
#include "bench_cases.h"

int main() {
  using namespace vorn_bench;
  const int runs = 3;
  int failures = 0;
  for (std::size_t i = 0; i < bench_case_count; ++i) {
    const bench_case &c = bench_cases[i];
    if (c.allocationTarget < 0)
      continue;
    context_ptr context = makeContext(c.needsComponent);
    if (!context)
      return 1;
    for (int run = 1; run <= runs; ++run) {
      const allocation_totals before = allocationTotals();
      c.component(*context);
      const allocation_totals after = allocationTotals();
      const long made = after.allocations - before.allocations;
      const long freed = after.releases - before.releases;
      const bool ok = made == c.allocationTarget && freed >= made; // and keeps nothing it made
      if (!ok)
        ++failures;
      std::printf("%-20s run %d: %ld allocations (target %ld), %ld freed%s\n", c.name, run, made,
                  c.allocationTarget, freed, ok ? "" : "  FAILED");
    }
  }
  if (failures != 0)
    std::fprintf(
        stderr,
        "allocation_check: %d runs did not make exactly their target of allocations, or kept a block\n",
        failures);
  return failures == 0 ? 0 : 1;
}
