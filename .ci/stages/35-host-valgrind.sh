# vorn-host running the example sessions, and the host's tests, under valgrind memcheck, native and
# 32-bit: the host and the components it loads make no invalid access and leak nothing definite.
set -euo pipefail
log=$(mktemp)
for build in build/default build/i686; do
  echo "valgrind $build/tests/host_test"
  if ! valgrind -q --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite \
    "$build/tests/host_test" --gtest_brief=1 >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  for run in "component/Vantrel.so examples/vantrel_demo.session" \
    "examples/alarm_panel/AlarmPanel.so examples/alarm_panel/alarm_panel.session"; do
    read -r library session <<<"$run"
    echo "valgrind $build/host/vorn-host run $build/$library $session"
    if ! valgrind -q --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite \
      "$build/host/vorn-host" run "$build/$library" "$session" >"$log" 2>&1; then
      cat "$log"
      exit 1
    fi
  done
done
rm -f "$log"
