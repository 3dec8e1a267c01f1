# The same tree as 32-bit Linux code, built: its tests run in 20-i686.sh, and valgrind's 32-bit runs
# (35-valgrind-i686.sh) start from the build, beside them.
# cores: 3
# jobs: 5
# takes: 120
set -euo pipefail
cmake --preset i686
cmake --build --preset i686
