# The end-to-end tests under valgrind memcheck, native and 32-bit: no invalid access, no definite leak.
set -euo pipefail
log=$(mktemp)
for build in build/default build/i686; do
  for test in component_test script_helper_test; do
    echo "valgrind $build/tests/$test"
    if ! valgrind -q --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite \
      "$build/tests/$test" --gtest_brief=1 >"$log" 2>&1; then
      cat "$log"
      exit 1
    fi
  done
done
rm -f "$log"
