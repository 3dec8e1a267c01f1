# vorn-host serve in a real browser (headless Chromium driven with Selenium; the packages are
# .ci/packages/browser.txt, installed by .ci/install-packages.sh). The browser test belongs to the
# default test preset, so the README's test command (10-test) has run it already in this build; this
# stage runs it only when it has not run since the last build. Fails when the browser test was left
# out of the build, so a machine without the browser cannot pass by skipping it. Prints the page's
# measures (docs/performance.md).
# needs: 10-test
# cores: 1
# takes: 1
set -euo pipefail
build=build/default
if [ ! -x "$build/host/cli/vorn-host" ]; then
  cmake --preset default
  cmake --build --preset default
fi
# The list is read whole first: grep -q leaving early would end ctest with SIGPIPE, a failure here.
listed=$(ctest --test-dir "$build" -N -L browser)
if ! grep -q serve_browser <<<"$listed"; then
  echo "45-browser: the browser test is not in $build (chromium, chromedriver or python3-selenium not found at configure time)" >&2
  exit 1
fi
measures="$build/tests/host/serve/scratch/measures.json"
if [ ! "$measures" -nt "$build/host/cli/vorn-host" ]; then
  ctest --test-dir "$build" -L browser --output-on-failure --timeout 300
fi
echo "45-browser: measures ($measures):"
cat "$measures"
echo
