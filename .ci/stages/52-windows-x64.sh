# The 64-bit Windows build and its whole suite under wine (.ci/windows-suite.sh).
# cores: 1
# jobs: 6
# takes: 460
bash .ci/windows-suite.sh windows-x64
