# The benchmarks, briefly: the bench preset builds, the allocation check holds every path to the
# allocations the protocol needs (exact, so it fails the stage), and each benchmark runs once for
# a short time. Timing ratios are printed for the log only: they move with the machine's load.
set -euo pipefail
cmake --preset bench
cmake --build --preset bench
build/bench/bench/vorn_allocation_check
build/bench/bench/vorn_bench --benchmark_min_time=0.01 --benchmark_color=false
