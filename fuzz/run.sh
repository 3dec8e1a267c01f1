#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time, printing the executions run.
#   fuzz/run.sh [SECONDS] [TARGET...]     (default: 60 seconds each, every target)
# Seeds come from fuzz/corpus/<target> and, for the component, from the session files in examples/;
# new inputs go to build/fuzz/run/<target>/corpus, any crash, leak or sanitizer report to
# build/fuzz/run/<target>/artifacts. Exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_script_message fuzz_strings fuzz_component)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

seeds_for() {
  echo "fuzz/corpus/$1"
  if [ "$1" = fuzz_component ]; then
    find examples -name '*.session' -printf '%h\n' | sort -u
  fi
}

status=0
summary=build/fuzz/run/summary.txt
mkdir -p build/fuzz/run
: >"$summary"
for target in "${targets[@]}"; do
  work=build/fuzz/run/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  mapfile -t seeds < <(seeds_for "$target")
  rc=0
  # -close_fd_mask=2 silences the component's diagnostics; sanitizer reports still reach the log.
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$work/log" | tail -1)
  line="$target: ${runs:-0} executions in ${seconds} s (${rate:-0}/s), $cov, exit $rc"
  echo "$line" | tee -a "$summary"
  if [ "$rc" -ne 0 ]; then
    grep -v -E '^#[0-9]+' "$work/log" | tail -n 60
    ls "$work/artifacts"
    status=1
  fi
done
exit $status
