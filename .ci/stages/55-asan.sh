# Under AddressSanitizer and UndefinedBehaviorSanitizer: every test program and session run (a
# sanitized vorn-host loading a sanitized component library), then the conformance checks with the
# soak: a million randomised events, ten thousand create/delete cycles, a thousand loads and unloads.
set -euo pipefail
cmake --preset asan >/dev/null
cmake --build --preset asan
# Two of the checker's own tests deliberately break the rules in ways the sanitizers stop first:
# check_reads_after_hand_back's library reads a freed answer (ASan ends it before the checker's
# ledger can report it) and checker_test's rule fixtures leave a reply block unfreed (a leak by
# design). They run in every other build; here the first is left out and the second runs without
# leak detection.
ctest --preset asan --parallel "$(nproc)" -E '^(check_reads_after_hand_back|checker_test)$'
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan --output-on-failure -R '^checker_test$'

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
log=build/asan/check-stderr.log
# The component's diagnostics go to stderr: kept in the log, shown only when something failed.
if ! build/asan/host/vorn-host check build/asan/component/Vantrel.so \
  --events 1000000 --cycles 10000 --reloads 1000 2>"$log"; then
  tail -n 80 "$log"
  exit 1
fi
if grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
  exit 1
fi
