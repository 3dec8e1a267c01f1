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

cmake --workflow --preset "$preset"

# The Windows-only checks are ctest tests of the workflow above; make sure none has gone missing.
listed=$(ctest --preset "$preset" -N)
for check in component_exports msvc_layouts msvc_sources msvc_abi_host dll_in_process; do
  grep -q ": $check\$" <<<"$listed" || { echo "the Windows check $check is not registered"; exit 1; }
done
