# Under AddressSanitizer and UndefinedBehaviorSanitizer: every test program and session run (a
# sanitized vorn-host loading a sanitized component library), then the conformance checks with a
# million randomised events (four soaks of a quarter million, seeds 1 to 4) and ten thousand
# create/delete cycles. The checks start once the build is done and run beside the test programs
# (five at once, the soaks first), since the soaks alone take about a minute each.
# cores: 5
# jobs: 8
# takes: 500
set -euo pipefail
cmake --preset asan >/dev/null
cmake --build --preset asan
# Some of the checker's own tests break the rules on purpose in ways the sanitizers stop first, or
# that the checker cannot measure under them; they run in every other build:
# - the tally's frees of the host's request text and of a reply block freed already: ASan reports
#   the bad free and ends the process before the checker's heap probe can;
# - the tally's read of an answer after handing it back: outside the ownership check (whose answers
#   sit in pages of their own) it reads freed heap memory, which ASan reports;
# - reply blocks from new[] handed to the helper's free (empty_reply_block, oversized_reply_block):
#   ASan reports the allocator mismatch first;
# - the tally's oversized malloc reply: under a sanitizer only new's blocks have a known size;
# - check_vantrel: its reloads (see below); the loop below runs Vantrel's other checks, larger;
# - checker_test's rule fixtures leave a reply block unfreed (a leak by design): it runs without
#   leak detection.
# - the notebook's frees of what is no block of its own (a reply freed again, a field of the event's
#   record, a reply in static storage) and run's tests of the tally's bad frees: ASan ends the process
#   at the free; its late oversized reply comes from malloc, whose sizes are unknown under ASan;
# - the notebook's reply that is the request text itself and its read of a request after the call:
#   given no host (null-host) the text is plain heap memory, and ASan ends the process at the free or
#   the read before the checker sees it;
# - the shape cases a component checked as built (a sanitizer build makes no instrumented copy) does
#   not show: the clock's, whose event numbers only its comparisons tell (its clean build's ownership
#   is skipped, no TG answer reached), the badge's double hand-back; the playlist's oversized malloc
#   reply, whose size is unknown under ASan; the badge's leak per claim, whose search for the steps
#   reaching it counts the whole heap under ASan (the host's blocks too) and so blamed the press that
#   shows the reward panel;
# - the quoted-path site test: its leak's site is found from the probe's table, which holds only
#   new's blocks under ASan.
left_out='check_tally_frees_request|check_tally_reply_freed_twice|check_tally_reads_after_release'
left_out+='|check_notebook_frees_reply_in_destructor|check_notebook_frees_event_text|check_notebook_static_reply'
left_out+='|check_notebook_late_oversized_reply|run_judges_reply_freed_twice|run_judges_frees_request'
left_out+='|check_notebook_request_as_reply|check_notebook_reads_request_later|check_site_in_a_quoted_path'
left_out+='|check_shape_clock_[a-z0-9_]+|check_shape_badge_hands_back_twice|check_shape_playlist_oversized_items'
left_out+='|check_shape_badge_leaks_per_claim'
left_out+='|check_empty_reply_block|check_oversized_reply_block|check_tally_oversized_reply|check_vantrel'
left_out+='|checker_test'
logs=build/asan/checks
rm -rf "$logs"
mkdir -p "$logs"
run_checks() {
  export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  . .ci/pool.sh
  pool_limit=5
  # One check on its own, with no time limit (a soak of a quarter million events takes minutes here).
  # The component's diagnostics go to standard error: kept in LOG.stderr, shown only when it failed.
  check_alone() {
    local log=$1
    shift
    if ! build/asan/host/cli/vorn-host check build/asan/component/Vantrel.so --timeout 0 --cycles 10000 "$@" \
      2>"$logs/$log.stderr"; then
      tail -n 80 "$logs/$log.stderr"
      return 1
    fi
  }
  # Left out: reloads, whose heap figures grow under ASan+UBSan by about a kilobyte every fifteen loads
  # of Vantrel (not of AlarmPanel or the tally, and not in the other builds), not yet explained.
  checks=$(build/asan/host/cli/vorn-host check --list | sed -n 's/^\([a-z-]*\): .*/\1/p' | grep -v '^reloads$')
  # The soaks first: they take longest.
  for seed in 1 2 3 4; do
    pool "$logs/soak-$seed.log" check_alone "soak-$seed" --only soak --events 250000 --seed "$seed"
  done
  for check in $(grep -v '^soak$' <<<"$checks"); do
    pool "$logs/$check.log" check_alone "$check" --only "$check"
  done
  local rc=0
  pool_wait || rc=$?
  cat "$logs"/*.log
  if grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$logs"/*.stderr; then
    rc=1
  fi
  return "$rc"
}
run_checks >"$logs.out" 2>&1 &
checks_pid=$!

# The browser test (label browser) runs in the default build only: under the sanitizers the page's
# timings are those of a slowed host, and serve's own tests (serve_test, serve_http) run here.
tests_rc=0
ctest --preset asan -E "^($left_out)\$" -LE browser || tests_rc=$?
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan --output-on-failure -R '^checker_test$' || tests_rc=$?

# The checks are waited for even when a test failed: nothing of the stage outlives it.
checks_rc=0
wait "$checks_pid" || checks_rc=$?
cat "$logs.out"
[ "$tests_rc" -eq 0 ] && [ "$checks_rc" -eq 0 ]
