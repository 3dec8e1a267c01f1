# The benchmarks, briefly: the bench preset builds and its tests pass (optimised code, among them the
# allocation check, which holds every path to exactly the allocations the protocol needs and so
# fails the stage), then each benchmark runs once for a short time. Timing ratios are printed for the
# log only: they move with the machine's load. The build is 15-release.sh's; its tests run as many at
# once as the stage has cores (CTEST_PARALLEL_LEVEL, the test preset).
# needs: 15-release
# cores: 1
# jobs: 4
# takes: 120
set -euo pipefail
# The browser test runs in the default build (10-test); its timings are no concern of this build.
ctest --preset bench -LE browser
build/bench/bench/vorn_allocation_check
build/bench/bench/vorn_bench --benchmark_min_time=0.01
