# vorn-host running the example sessions, and the host's tests, under valgrind memcheck, native and
# 32-bit: the host and the components it loads make no invalid access and leak nothing definite.
# needs: 10-test 20-i686
# cores: 2
# jobs: 3
# takes: 40
set -euo pipefail
. .ci/memcheck.sh
for build in build/default build/i686; do
  memcheck_gtest 3 "$build/tests/host_test" --gtest_brief=1
  memcheck "$build/host/cli/vorn-host" run "$build/component/Vantrel.so" examples/vantrel_demo.session
  memcheck "$build/host/cli/vorn-host" run "$build/examples/alarm_panel/AlarmPanel.so" \
    examples/alarm_panel/alarm_panel.session
done
memcheck_done
