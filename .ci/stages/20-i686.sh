# The same tree as 32-bit Linux code.
# cores: 4
set -euo pipefail
cmake --workflow --preset i686
