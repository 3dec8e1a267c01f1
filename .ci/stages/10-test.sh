# The README's test command: configure, build and run every test of the native build.
# cores: 6
set -euo pipefail
cmake --workflow --preset default
