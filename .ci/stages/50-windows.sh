# The 32-bit Windows build and its whole suite under wine (.ci/windows-suite.sh).
# cores: 4
bash .ci/windows-suite.sh windows-i686
