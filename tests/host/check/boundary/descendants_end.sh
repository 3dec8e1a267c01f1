#!/bin/sh
# Every process a check's job starts ends with the check: a grandchild that left the job's process
# group (setsid) is ended by a normal finish, by the check's timeout and by a kill -9 of the checker.
# With "fallback" the checker is told to make no PID namespace (as where the system refuses one): a
# subreaper then ends what it inherits on a finish and a timeout; a killed checker is not covered.
# Usage: descendants_end.sh CHECKER LIBRARY SCRATCH [fallback]
set -u
checker=$1 library=$2 scratch=$3
if [ "${4:-}" = fallback ]; then export VORN_CHECK_NAMESPACES=off; fi
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
failed=0

# Every grandchild noted has ended (within 10 s of the check's end), and there was one.
all_gone() {
  if [ ! -s "$scratch/grandchildren" ]; then
    echo "$1: the component left no grandchild to look for"; failed=1; return
  fi
  for pid in $(cat "$scratch/grandchildren"); do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "$1: the grandchild (pid $pid) outlived the check"; kill -9 "$pid"; failed=1
    else
      echo "$1: the grandchild (pid $pid) ended with the check"
    fi
  done
  : >"$scratch/grandchildren"
}

"$checker" check "$library" --path "$scratch" --only creates >/dev/null
all_gone "a normal finish"

# The timeout leaves the component time to start its grandchild even on a loaded machine.
touch "$scratch/hang"
"$checker" check "$library" --path "$scratch" --only creates --timeout 5 >/dev/null
all_gone "a timeout"

if [ "${4:-}" != fallback ]; then
  "$checker" check "$library" --path "$scratch" --only creates --timeout 200 >/dev/null &
  checker_pid=$!
  for _ in $(seq 300); do [ -s "$scratch/grandchildren" ] && break; sleep 0.1; done
  kill -9 "$checker_pid"
  wait "$checker_pid" 2>/dev/null
  all_gone "a killed checker"
fi
exit $failed
