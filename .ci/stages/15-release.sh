# The optimised build (the bench preset: RelWithDebInfo, with the benchmarks and the tests), made
# once for the package stage, which installs it, and the bench stage, which tests and times it.
# cores: 1
# jobs: 4
# takes: 300
set -euo pipefail
cmake --preset bench
cmake --build --preset bench
