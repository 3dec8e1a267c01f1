#!/usr/bin/env bash
# A count of tests or of checks in the README must be this build's: the tests ctest lists, the
# checks `vorn-host check --list` gives. Such counts change with every test or check added (and the
# count of tests with the build and the packages installed), so the README states none; this keeps
# one from coming back stale.
#   check_readme_figures.sh README BUILD_DIR VORN_HOST
set -euo pipefail
readme=$1
build=$2
host=$3
tests=$(ctest --test-dir "$build" -N | sed -n 's/^Total Tests: *//p')
checks=$("$host" check --list | grep -c -E '^[a-z-]+: ')
[ -n "$tests" ] && [ "$checks" -gt 0 ] || { echo "no count of tests or checks from $build"; exit 1; }

failed=0
# FILE:LINE: figure, for each "N tests" or "N checks" (a word may come between: "N unit tests").
while IFS=: read -r line figure; do
  count=${figure%% *}
  case $figure in
  *tests) want=$tests ;;
  *) want=$checks ;;
  esac
  if [ "$count" != "$want" ]; then
    echo "$readme:$line: \"$figure\", but this build has $want"
    failed=1
  fi
done < <(grep -n -o -E '\b[0-9]+ ([A-Za-z-]+ )?(tests|checks)\b' "$readme" || true)
[ "$failed" = 0 ] && echo "no count of tests or checks in $readme contradicts this build ($tests tests, $checks checks)"
exit $failed
