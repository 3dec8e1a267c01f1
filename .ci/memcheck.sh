# memcheck COMMAND...: runs COMMAND under valgrind memcheck, quiet unless it fails (no invalid access,
# no definite leak); then prints its output and stops the stage. Sourced by the valgrind stages.
memcheck() {
  echo "valgrind $*"
  local log
  log=$(mktemp)
  if ! valgrind -q --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite "$@" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}
