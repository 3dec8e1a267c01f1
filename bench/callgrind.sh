#!/usr/bin/env bash
# Instructions per run of every benchmark case, component and baseline, under callgrind: a figure
# that does not move with the machine's load. Each side runs twice, at two run counts, and the
# difference is divided by the difference in runs, so set-up (loading, creating the component)
# drops out.
#   bench/callgrind.sh [BUILD_DIR]     (default build/bench, built here from the `bench` preset)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
if [ "$build" = build/bench ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target vorn_bench_driver >/dev/null
fi
driver=$build/bench/vorn_bench_driver
if [ ! -x "$driver" ]; then
  echo "callgrind.sh: $driver not found; build it first" >&2
  exit 1
fi
command -v valgrind >/dev/null || { echo "callgrind.sh: valgrind is not installed" >&2; exit 1; }

small=100
large=1100
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# Total instructions of one driver run: CASE SIDE RUNS.
instructions() {
  if ! valgrind --tool=callgrind --callgrind-out-file="$out" "$driver" "$1" "$2" "$3" >/dev/null 2>&1; then
    echo "callgrind.sh: $driver $1 $2 $3 failed" >&2
    exit 1
  fi
  awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

# Instructions of one run of CASE SIDE.
per_run() {
  local a b
  a=$(instructions "$1" "$2" $small)
  b=$(instructions "$1" "$2" $large)
  awk -v a="$a" -v b="$b" -v n=$((large - small)) 'BEGIN { printf "%.0f", (b - a) / n }'
}

printf '%-20s %12s %12s %7s\n' case component baseline ratio
"$driver" --list | while read -r name side; do
  own=$(per_run "$name" component)
  if [ "$side" = baseline ]; then
    base=$(per_run "$name" baseline)
    ratio=$(awk -v c="$own" -v b="$base" 'BEGIN { printf "%.2f", c / b }')
  else
    base=-
    ratio=-
  fi
  printf '%-20s %12s %12s %7s\n' "$name" "$own" "$base" "$ratio"
done
echo "(instructions per run under valgrind --tool=callgrind; difference of $small and $large runs)"
