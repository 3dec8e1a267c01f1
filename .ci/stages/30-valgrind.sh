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

# The session files, carried out by vorn-host with the libraries it loads, and the checker's soak of
# randomised events, native and 32-bit, under the same rules.
for build in build/default build/i686; do
  for run in "component/Vantrel.so examples/vantrel_demo.session" \
    "examples/alarm_panel/AlarmPanel.so examples/alarm_panel/alarm_panel.session"; do
    set -- $run
    echo "valgrind $build/host/vorn-host run $build/$1 $2"
    if ! valgrind -q --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite \
      "$build/host/vorn-host" run "$build/$1" "$2" >"$log" 2>&1; then
      cat "$log"
      exit 1
    fi
  done
  echo "valgrind $build/host/vorn-host check --only soak"
  if ! valgrind -q --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite --trace-children=yes \
    "$build/host/vorn-host" check "$build/component/Vantrel.so" --only soak >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
done
rm -f "$log"
