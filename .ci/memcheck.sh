# memcheck COMMAND...: runs COMMAND under valgrind memcheck beside the others (.ci/pool.sh), quiet
# unless it fails (an invalid access, a definite leak), then its output is printed.
# memcheck_gtest SHARDS PROGRAM ARGS...: a GoogleTest program so, in SHARDS parts that share its
# tests out (GTEST_TOTAL_SHARDS), each part a process of its own under memcheck.
# memcheck_done waits for them all and fails when any failed. Sourced by the valgrind stages.
. .ci/pool.sh
memcheck_logs=$(mktemp -d)
trap 'rm -rf "$memcheck_logs"' EXIT
memcheck_count=0
memcheck_options=(valgrind -q --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite)
memcheck() {
  memcheck_count=$((memcheck_count + 1))
  pool "$memcheck_logs/$memcheck_count.log" "${memcheck_options[@]}" "$@"
}
memcheck_gtest() {
  local shards=$1 shard
  shift
  for ((shard = 0; shard < shards; shard++)); do
    memcheck_count=$((memcheck_count + 1))
    pool "$memcheck_logs/$memcheck_count.log" env GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" \
      "${memcheck_options[@]}" "$@"
  done
}
memcheck_done() { pool_wait; }
