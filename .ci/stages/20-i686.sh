# The same tree as 32-bit Linux code.
set -euo pipefail
cmake --workflow --preset i686
