#!/usr/bin/env bash
# Builds the bench preset and runs every benchmark: each path beside its baseline, repeated, then a
# summary of time ratios and allocations per run against the targets (best of the repetitions).
#   bench/run.sh [benchmark options...]   e.g. --benchmark_filter=event --benchmark_min_time=0.05
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target vorn_bench >/dev/null
exec build/bench/bench/vorn_bench --benchmark_repetitions=10 --benchmark_min_time=0.1 "$@"
