// The measured cases, shared by the benchmark, the instruction-count driver and the allocation
// check: each case runs one event (or one parse, one creation) through the component, beside a
// baseline doing the least work the same event needs, and states the heap allocations it may make.
#ifndef VORN_BENCH_BENCH_CASES_H
#define VORN_BENCH_BENCH_CASES_H

#include <cstddef>
#include <memory>

namespace vorn_bench {

struct bench_context; // the loaded library, the host, a live component, the host's records and texts

void destroyContext(bench_context *context);
struct context_deleter {
  void operator()(bench_context *context) const { destroyContext(context); }
};
using context_ptr = std::unique_ptr<bench_context, context_deleter>;
// Builds the texts and records; with `withComponent`, also loads the built component library and
// creates the component the event cases run on. On failure returns null after writing why to
// standard error.
context_ptr makeContext(bool withComponent);

using bench_step = void (*)(bench_context &);

struct bench_case {
  const char *name;
  bench_step component;  // one event through the component
  bench_step baseline;   // the least work of the same event; null when there is nothing to compare
  long allocationTarget; // heap allocations per run the protocol needs; -1: not a target
  std::size_t bytes;     // bytes parsed per run (parse cases), else 0
  bool needsComponent;   // runs on a live component (others load nothing, or load the library themselves)
  double ratioTarget;    // the most time per run may be, as a multiple of the baseline's; 0: none
};

extern const bench_case bench_cases[];
extern const std::size_t bench_case_count;

// The case named `name`, or null.
const bench_case *findCase(const char *name);

} // namespace vorn_bench

#endif
