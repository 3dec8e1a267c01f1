# The native build under valgrind memcheck (.ci/valgrind-suite.sh): its end-to-end tests, the host's
# tests, the example sessions and the checker's soak. It needs the default build's binaries only, so
# it runs beside the README's tests.
# needs: 08-default-build
# cores: 1
# jobs: 4
# takes: 75
set -euo pipefail
bash .ci/valgrind-suite.sh build/default
