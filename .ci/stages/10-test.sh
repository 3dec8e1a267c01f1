# The README's test command: configure, build and run every test of the native build.
# cores: 4
# jobs: 6
# takes: 450
set -euo pipefail
cmake --workflow --preset default
