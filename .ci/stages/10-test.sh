# The README's test command: configure, build and run every test of the native build.
set -euo pipefail
cmake --workflow --preset default
