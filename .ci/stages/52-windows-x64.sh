# The 64-bit Windows build and its whole suite under wine (.ci/windows-suite.sh).
# cores: 4
bash .ci/windows-suite.sh windows-x64
