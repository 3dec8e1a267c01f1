# The native build of the README's test command (the default preset), made first and on its own, so
# that what needs only its binaries (valgrind's runs) starts beside its tests rather than after them.
# cores: 4
# jobs: 6
# takes: 170
set -euo pipefail
cmake --preset default
cmake --build --preset default
