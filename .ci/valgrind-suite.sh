# Under valgrind memcheck, for one build (BUILD: its folder, as build/default): the end-to-end test
# programs, the host's tests (three shards), vorn-host running the example sessions, and the
# checker's soak of randomised events. No invalid access, no definite leak, in the host or the
# components it loads. Its runs go side by side, as many as the stage's jobs.
#   bash .ci/valgrind-suite.sh BUILD
set -euo pipefail
build=$1
. .ci/memcheck.sh
# The soak first: it takes longest.
memcheck --trace-children=yes "$build/host/cli/vorn-host" check "$build/component/Vantrel.so" --only soak --timeout 0
memcheck_gtest 3 "$build/tests/host_test" --gtest_brief=1
for test in component_test script_helper_test; do
  memcheck "$build/tests/$test" --gtest_brief=1
done
memcheck "$build/host/cli/vorn-host" run "$build/component/Vantrel.so" examples/vantrel_demo.session
memcheck "$build/host/cli/vorn-host" run "$build/examples/alarm_panel/AlarmPanel.so" \
  examples/alarm_panel/alarm_panel.session
memcheck_done
