# Commands side by side within a stage, at most VORN_CORES (default: nproc) at once. Sourced.
#   pool LOG COMMAND...   starts COMMAND (a program or a function) once a place is free, its output
#                         into LOG; the log of one that fails is printed when it ends
#   pool_wait             waits for every command started; fails when any failed
declare -A pool_log=() pool_command=()
pool_limit=${VORN_CORES:-$(nproc)}
pool_failed=0

pool_reap() {
  local pid rc=0
  wait -n -p pid "${!pool_log[@]}" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "FAILED (exit $rc): ${pool_command[$pid]}"
    cat "${pool_log[$pid]}"
    pool_failed=1
  fi
  unset "pool_log[$pid]" "pool_command[$pid]"
}

pool() {
  local log=$1
  shift
  while [ "${#pool_log[@]}" -ge "$pool_limit" ]; do pool_reap; done
  echo "$*"
  "$@" >"$log" 2>&1 </dev/null &
  pool_log[$!]=$log
  pool_command[$!]="$*"
}

pool_wait() {
  while [ "${#pool_log[@]}" -gt 0 ]; do pool_reap; done
  return "$pool_failed"
}
