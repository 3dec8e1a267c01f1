#!/usr/bin/env bash
# The README's test command (`cmake --workflow --preset default`) runs as many tests at once as the
# machine gives it cores, and CTEST_PARALLEL_LEVEL overrides that, above or below the cores.
# A scratch project with this tree's CMakePresets.json and cmake/test_slots holds six tests of two
# seconds that write when they start and end; the most running at once must be the expected figure.
#   check_test_parallelism.sh SOURCE_DIR SCRATCH_DIR
# Exits 77 (skipped) on a machine with fewer than two cores to give.
set -euo pipefail
source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/stamps"
cp "$source_dir/CMakePresets.json" "$scratch/"
cat >"$scratch/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(parallelism NONE)
enable_testing()
foreach(i RANGE 1 6)
  add_test(NAME sleeper_\${i} COMMAND sh -c "date +%s%N >$scratch/stamps/\${i}.start; sleep 2; date +%s%N >$scratch/stamps/\${i}.end")
endforeach()
if(EXISTS $source_dir/cmake/test_slots)
  add_subdirectory($source_dir/cmake/test_slots test_slots)
endif()
CMAKE

# The cores this process may use, in order.
mapfile -t cpus < <(python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))')
if [ ${#cpus[@]} -lt 2 ]; then
  echo "one core only: nothing to compare"
  exit 77
fi

# The most tests that ran at once in the last run: +1 at each start, -1 at each end, ends first on a tie.
peak() {
  local f
  {
    for f in "$scratch"/stamps/*.start; do echo "$(cat "$f") 1"; done
    for f in "$scratch"/stamps/*.end; do echo "$(cat "$f") 0"; done
  } | sort -n -k1,1 -k2,2 | awk '{ n += ($2 == 1 ? 1 : -1); if (n > most) most = n } END { print most + 0 }'
}

failed=0
# cores given | CTEST_PARALLEL_LEVEL | expected at once
while read -r cores level expected; do
  [ "$cores" -le ${#cpus[@]} ] || { echo "($cores cores: not available here, row skipped)"; continue; }
  set_of=$(IFS=,; echo "${cpus[*]:0:$cores}")
  rm -f "$scratch"/stamps/*
  environment=(env -u CTEST_PARALLEL_LEVEL)
  [ "$level" = - ] || environment+=(CTEST_PARALLEL_LEVEL="$level")
  if ! (cd "$scratch" && "${environment[@]}" taskset -c "$set_of" cmake --workflow --preset default) \
    >"$scratch/workflow.log" 2>&1; then
    cat "$scratch/workflow.log"
    echo "FAIL: the workflow failed on $cores cores with CTEST_PARALLEL_LEVEL=$level"
    failed=1
    continue
  fi
  got=$(peak)
  if [ "$got" = "$expected" ]; then
    echo "ok: $cores cores, CTEST_PARALLEL_LEVEL=$level: $got tests at once"
  else
    echo "FAIL: $cores cores, CTEST_PARALLEL_LEVEL=$level: $got tests at once, expected $expected"
    failed=1
  fi
done <<'ROWS'
2 - 2
4 - 4
4 3 3
2 5 5
ROWS
exit $failed
