# A Windows build and every test under wine, for the preset given (windows-i686, windows-x64): the
# unit and end-to-end tests, the export and import check of the DLL, the interface layouts and every
# component-side source under clang in MSVC mode, and the MSVC-ABI test host driving the DLL. One
# persistent wine server serves the whole run, so no test pays wine's start-up.
# Usage: bash .ci/windows-suite.sh PRESET
set -euo pipefail
preset=$1
export WINEPREFIX="$PWD/build/$preset/wineprefix"
export WINEDEBUG=-all
mkdir -p "$WINEPREFIX"

stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
stop_wine # a server left running for this prefix would refuse the persistent one
wineserver -p
# Starts wine's background services (creating the prefix on the first run) before any test: started
# by a test instead, they would inherit its output pipe and ctest would wait on it until the timeout.
wineboot >/dev/null 2>&1

# A test that fails runs once more (the test presets' repeat): wine itself at times fails to start a
# program under load ("Application could not be started ... ShellExecuteEx failed: Internal error",
# or error 1359 creating a job). Every test that passed only on its second run is named here, and the
# first run's output is in the build's Testing/Temporary/LastTest.log. The Linux builds run the same
# tests once.
cmake --workflow --preset "$preset"
again=$(awk '/^[0-9]+\/[0-9]+ Test: /{name=$3} /^Test Failed\./{print name}' \
  "build/$preset/Testing/Temporary/LastTest.log" | sort -u | tr '\n' ' ' || true)
[ -z "$again" ] || echo "windows-suite.sh: passed on a second run under wine: $again"

# The Windows-only checks are ctest tests of the workflow above; make sure none has gone missing.
listed=$(ctest --preset "$preset" -N)
for check in component_exports msvc_layouts msvc_sources msvc_abi_host dll_in_process; do
  grep -q ": $check\$" <<<"$listed" || { echo "the Windows check $check is not registered"; exit 1; }
done
