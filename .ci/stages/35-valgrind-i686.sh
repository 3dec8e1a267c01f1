# The 32-bit build under valgrind memcheck (.ci/valgrind-suite.sh): its end-to-end tests, the host's
# tests, the example sessions and the checker's soak.
# needs: 18-i686-build
# cores: 1
# jobs: 4
# takes: 110
set -euo pipefail
bash .ci/valgrind-suite.sh build/i686
