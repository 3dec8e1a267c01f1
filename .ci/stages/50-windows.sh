# The 32-bit Windows build and its whole suite under wine (.ci/windows-suite.sh).
bash .ci/windows-suite.sh windows-i686
