// Heap allocations made by this program, counted by replacing the global allocation functions
// (operator new and delete in every form, and malloc, calloc, realloc, free). A component library
// loaded into the program resolves its calls to these replacements, so its allocations count too.
// Threads: one; the counters are plain integers.
#ifndef VORN_BENCH_ALLOCATION_COUNTER_H
#define VORN_BENCH_ALLOCATION_COUNTER_H

namespace vorn_bench {

struct allocation_totals {
  long allocations; // blocks obtained (a realloc that moves or grows counts as one)
  long releases;    // non-null blocks given back
};

// What has been counted since the program started, pauses excepted.
allocation_totals allocationTotals();

// Allocations made while one of these lives are not counted: the harness's own set-up inside a
// measured region (for example the block a host hands back) stays out of the component's figures.
class allocation_pause {
public:
  allocation_pause();
  ~allocation_pause();
  allocation_pause(const allocation_pause &) = delete;
  allocation_pause &operator=(const allocation_pause &) = delete;
};

} // namespace vorn_bench

#endif
