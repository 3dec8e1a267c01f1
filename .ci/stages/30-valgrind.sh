# The end-to-end tests and the checker's soak of randomised events under valgrind memcheck, native
# and 32-bit: no invalid access, no definite leak. (The session runs are in 35-host-valgrind.sh.)
# needs: 10-test 20-i686
# cores: 3
# takes: 90
set -euo pipefail
. .ci/memcheck.sh
for build in build/default build/i686; do
  for test in component_test script_helper_test; do
    memcheck "$build/tests/$test" --gtest_brief=1
  done
  memcheck --trace-children=yes "$build/host/cli/vorn-host" check "$build/component/Vantrel.so" --only soak --timeout 0
done
memcheck_done
