# The 32-bit Linux build's tests (the build is 18-i686-build.sh's).
# needs: 18-i686-build
# cores: 2
# jobs: 5
# takes: 310
set -euo pipefail
ctest --preset i686
