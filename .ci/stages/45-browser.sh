# vorn-host serve in a real browser and over HTTP: the tests labelled "serve" of the default build
# (headless Chromium driven with Selenium; the packages are .ci/packages/browser.txt, installed by
# .ci/install-packages.sh). Fails when the browser test was left out of the build, so a machine
# without the browser cannot pass by skipping it. Prints the page's measures (docs/performance.md).
set -euo pipefail
build=build/default
if [ ! -x "$build/host/cli/vorn-host" ]; then
  cmake --preset default
  cmake --build --preset default
fi
if ! ctest --test-dir "$build" -N -L browser | grep -q serve_browser; then
  echo "45-browser: the browser test is not in $build (chromium, chromedriver or python3-selenium not found at configure time)" >&2
  exit 1
fi
ctest --test-dir "$build" -L serve --output-on-failure --timeout 300
echo "45-browser: measures ($build/tests/host/serve/scratch/measures.json):"
cat "$build/tests/host/serve/scratch/measures.json"
