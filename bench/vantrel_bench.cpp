// Every measured path of the component beside its baseline, in one run: time per run, bytes per
// second for parsing, heap allocations per run (counters "allocs" and "frees"), and at the end a
// summary of ratios against the targets. Timing ratios are reported, never enforced (see
// allocation_check for what is).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

#include "allocation_counter.h"
#include "bench_cases.h"

namespace {

using namespace vorn_bench;

// The context is built before the first snapshot and destroyed after the second, so neither its
// set-up nor its teardown enters the counts. The library may call this several times with growing
// iteration counts, and each call gets a fresh context.
void runCase(benchmark::State &state, const bench_case *c, bool baseline) {
  context_ptr context = makeContext(c->needsComponent);
  if (!context) {
    state.SkipWithError("cannot set up the component");
    return;
  }
  const bench_step step = baseline ? c->baseline : c->component;
  const allocation_totals before = allocationTotals();
  for (auto _ : state)
    step(*context);
  const allocation_totals after = allocationTotals();
  const double runs = static_cast<double>(state.iterations());
  // An average over the iterations: 1000 runs that make 2000 allocations in all show as 2.
  state.counters["allocs"] = static_cast<double>(after.allocations - before.allocations) / runs;
  state.counters["frees"] = static_cast<double>(after.releases - before.releases) / runs;
  if (c->bytes != 0)
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c->bytes));
}

// Registration and the summary's lookup both take the name from here; if they differed, the
// baseline columns would show only dashes.
std::string baselineName(const bench_case &c) { return std::string(c.name) + "/baseline"; }

// The console output, then a table: each case's best time over repetitions beside its baseline's.
class summary_reporter : public benchmark::ConsoleReporter {
public:
  // Colour is used only on a terminal, which keeps escape codes out of redirected output.
  summary_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      // Aggregates such as mean and median are skipped so that only measured repetitions compete
      // for the best time; a failed run has no usable one.
      if (run.run_type != Run::RT_Iteration || run.error_occurred)
        continue;
      figures &f = best_[run.run_name.function_name];
      const double ns = run.GetAdjustedCPUTime() * multiplier(run.time_unit);
      // Zero stands for no time yet. Repetitions of 120, 110 and 130 ns leave 110, while the
      // allocation figure below is simply the latest one.
      f.ns = f.ns == 0 ? ns : std::min(f.ns, ns);
      auto allocs = run.counters.find("allocs");
      if (allocs != run.counters.end())
        f.allocs = allocs->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-20s %12s %12s %7s %7s %8s %7s\n", "case", "ns/run", "baseline", "ratio", "target",
                "allocs", "target");
    // Walking the case table rather than the map keeps the rows in table order; a case left out by
    // a filter has no entry and gets no row.
    for (std::size_t i = 0; i < bench_case_count; ++i) {
      const bench_case &c = bench_cases[i];
      auto own = best_.find(c.name);
      if (own == best_.end())
        continue;
      auto base = c.baseline ? best_.find(baselineName(c)) : best_.end();
      std::printf("%-20s %12.1f ", c.name, own->second.ns);
      // Guards the division as well as the lookup: a missing baseline or a zero time prints
      // dashes.
      if (base != best_.end() && base->second.ns > 0) {
        const double ratio = own->second.ns / base->second.ns;
        std::printf("%12.1f %7.2f ", base->second.ns, ratio);
        // With a target of 1.5, 300 ns against 200 ns gives 1.50 and passes, while 310 ns gives
        // 1.55 and is marked.
        if (c.ratioTarget > 0)
          std::printf("%5.1f%s ", c.ratioTarget, ratio <= c.ratioTarget ? "  " : " !");
        else
          std::printf("%7s ", "-");
      } else {
        std::printf("%12s %7s %7s ", "-", "-", "-");
      }
      std::printf("%8.2f ", own->second.allocs);
      if (c.allocationTarget >= 0)
        std::printf("%5ld%s\n", c.allocationTarget, own->second.allocs <= c.allocationTarget ? "  " : " !");
      else
        std::printf("%7s\n", "-");
    }
    std::printf("(best CPU time over repetitions; ! marks a missed target)\n");
  }

private:
  struct figures {
    double ns = 0;
    double allocs = 0;
  };
  // Times arrive in the unit each benchmark was registered with; this brings them to nanoseconds,
  // so 2.5 microseconds becomes 2500.
  static double multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kSecond:
      return 1e9;
    case benchmark::kMillisecond:
      return 1e6;
    case benchmark::kMicrosecond:
      return 1e3;
    default:
      return 1;
    }
  }
  std::map<std::string, figures> best_;
};

} // namespace

int main(int argc, char **argv) {
  // Cases must be registered before the run starts. The pointer stays valid until then because the
  // table is static.
  for (std::size_t i = 0; i < bench_case_count; ++i) {
    const bench_case *c = &bench_cases[i];
    benchmark::RegisterBenchmark(c->name, runCase, c, false);
    if (c->baseline != nullptr)
      benchmark::RegisterBenchmark(baselineName(*c).c_str(), runCase, c, true);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  summary_reporter reporter;
  // Runs whatever the command line selected, feeding each result to the reporter, whose closing
  // table is printed before this returns.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
