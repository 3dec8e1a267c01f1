# The 32-bit build under valgrind memcheck (.ci/valgrind-suite.sh): its end-to-end tests, the host's
# tests, the example sessions and the checker's soak.
# needs: 20-i686
# cores: 3
# jobs: 4
# takes: 100
set -euo pipefail
bash .ci/valgrind-suite.sh build/i686
