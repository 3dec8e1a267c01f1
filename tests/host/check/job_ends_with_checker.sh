#!/bin/sh
# A killed `vorn-host check` takes its job process with it: the job, hung in the component, must end
# within seconds of the checker's end (on Windows: the job object killed on close; on Linux: the
# job's parent-death signal). A Windows job runs this program again with --job; a Linux job is a fork.
# Usage: job_ends_with_checker.sh EMULATOR|"" CHECKER HANGING_LIBRARY
set -u
emulator=$1 checker=$2 library=$3
seed=7$$ # no other run uses it: it tells this run's processes in the process list
if [ -n "$emulator" ]; then set -- "$emulator"; else set --; fi
"$@" "$checker" check "$library" --only message-types --timeout 200 --seed "$seed" >/dev/null 2>&1 &
ours() { ps -eo pid=,args= | grep -F -- "--seed $seed" | grep -v -e grep -e start.exe; }
job="" checker_pid=""
for _ in $(seq 120); do
  if [ -n "$emulator" ]; then
    job=$(ours | grep -F -- "--job" | awk '{print $1}' | head -n 1)
    checker_pid=$(ours | grep -v -F -- "--job" | grep -F "check" | awk '{print $1}' | tail -n 1)
  else
    checker_pid=$(ours | awk '{print $1}' | head -n 1)
    job=$( [ -n "$checker_pid" ] && pgrep -P "$checker_pid" | head -n 1)
  fi
  [ -n "$job" ] && [ -n "$checker_pid" ] && break
  sleep 0.5
done
if [ -z "$job" ] || [ -z "$checker_pid" ]; then
  echo "the checker or its job never appeared:"; ours; exit 1
fi
kill -9 "$checker_pid"
for _ in $(seq 60); do
  kill -0 "$job" 2>/dev/null || { echo "the job (pid $job) ended with the checker (pid $checker_pid)"; exit 0; }
  sleep 0.5
done
echo "the job (pid $job) still runs 30 s after the checker (pid $checker_pid) was killed"
kill -9 "$job"
exit 1
