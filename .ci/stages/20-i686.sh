# The same tree as 32-bit Linux code.
# cores: 3
# jobs: 5
# takes: 300
set -euo pipefail
cmake --workflow --preset i686
