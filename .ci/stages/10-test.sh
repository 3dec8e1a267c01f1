# The README's test command: configure, build and run every test of the native build. The build is
# 08-default-build's, so its configure and build steps find it up to date and the tests run at once.
# needs: 08-default-build
# cores: 4
# jobs: 6
# takes: 270
set -euo pipefail
cmake --workflow --preset default
