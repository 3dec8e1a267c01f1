# The native build under valgrind memcheck (.ci/valgrind-suite.sh): its end-to-end tests, the host's
# tests, the example sessions and the checker's soak.
# needs: 10-test
# cores: 3
# jobs: 4
# takes: 75
set -euo pipefail
bash .ci/valgrind-suite.sh build/default
