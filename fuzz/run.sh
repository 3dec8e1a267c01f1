#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time, printing the executions run.
#   fuzz/run.sh [SECONDS] [TARGET...]     (default: 60 seconds each, every target)
# The host's own parsers (fuzz_session, fuzz_session_format, fuzz_layout, fuzz_command_text) run for
# half of SECONDS: their inputs are short and fast, and half reaches their coverage.
# VORN_FUZZ_BUILD names the build directory (default build/fuzz, the fuzz preset's). The targets run
# side by side, VORN_FUZZ_JOBS at once (default: the cores, nproc), so each keeps a core to itself.
# Seeds come from fuzz/corpus/<target> and from the session files, each in its target's encoding:
# session_seeds writes every session as a fuzz_component input that replays its steps, and its event
# and request texts as message records for fuzz_script_message; strings_seeds writes programs of
# string operations on the texts a host answers for fuzz_strings. The parser targets are seeded with
# the session files themselves (fuzz_session, and fuzz_session_format for the writer of session
# lines), every panel layout in the tree (fuzz_layout) and the
# command texts the sessions expect (fuzz_command_text). Before fuzzing, each component
# seed is run once and must give the same messages as the session run that made it, and the demo
# must send every command its session expects. New inputs go to RUN/<target>/corpus (RUN is
# BUILD/run), any crash, leak or sanitizer report to RUN/<target>/artifacts. Exits non-zero when
# any target found something or a seed does not replay its session.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
parsers=(fuzz_session fuzz_session_format fuzz_layout fuzz_command_text)
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_script_message fuzz_strings fuzz_component "${parsers[@]}")
build=${VORN_FUZZ_BUILD:-build/fuzz}
bin=$build/fuzz

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzz_script_message fuzz_strings fuzz_component "${parsers[@]}" session_seeds \
  strings_seeds >/dev/null

sessions=(examples/*.session examples/alarm_panel/*.session tests/host/sessions/*.session)

# The directory a session's component is created with: a folder named after the session, else the
# session's folder when it holds a panel layout, else Vantrel's own.
session_path() {
  local dir name
  dir=$(dirname "$1")
  name=$(basename "$1" .session)
  if [ -d "$dir/$name" ]; then
    echo "$dir/$name"
  elif [ -f "$dir/p1.vorn_ui" ]; then
    echo "$dir"
  else
    echo component
  fi
}

seed_name() { echo "session_$(echo "${1%.session}" | tr '/' '_')"; }

# How long target $1 runs.
target_seconds() {
  case " ${parsers[*]} " in
  *" $1 "*) echo $(((seconds + 1) / 2)) ;;
  *) echo "$seconds" ;;
  esac
}

# Writes the seeds of target $1 into directory $2 (traces of the component seeds into $3).
write_seeds() {
  local target=$1 into=$2 traces=$3 session name
  for session in "${sessions[@]}"; do
    name=$(seed_name "$session")
    case $target in
    fuzz_component)
      # Each session twice: with Vantrel as it is, and with its alarm fan-out on.
      for seed in "$name" "${name}_alarms"; do
        if ! "$bin/session_seeds" $([ "$seed" = "$name" ] || echo --alarms) --path "$(session_path "$session")" \
          --trace "$traces/$seed.trace" "$session" "$into/$seed" 2>"$traces/$seed.err"; then
          echo "fuzz/run.sh: no seed from $session, which does not parse: $(head -n 1 "$traces/$seed.err")"
          rm -f "$traces/$seed.trace"
          break
        fi
      done
      ;;
    fuzz_script_message)
      "$bin/session_seeds" --texts "$into/${name}_line" "$session" /dev/null 2>/dev/null || true
      ;;
    fuzz_session | fuzz_session_format)
      cp "$session" "$into/$name"
      ;;
    fuzz_command_text)
      # Each command text the session expects, one a file, ${path} as the session's directory.
      local n=0 line
      while IFS= read -r line; do
        n=$((n + 1))
        printf '%s' "${line//\$\{path\}/$(session_path "$session")}" >"$into/${name}_sent$n"
      done < <(sed -n 's/^expect sent //p' "$session")
      ;;
    esac
  done
  case $target in
  fuzz_strings) "$bin/strings_seeds" "$into" ;;
  fuzz_layout)
    local layout
    while IFS= read -r layout; do
      cp "$layout" "$into/layout_$(echo "$layout" | tr '/' '_')"
    done < <(find examples component tests host/cli/templates -name '*.vorn_ui' 2>/dev/null | sort)
    ;;
  esac
}

# Each component seed, run once, sends and receives what its session run did.
check_component_seeds() {
  local corpus=$1 traces=$2 trace seed got
  for trace in "$traces"/*.trace; do
    seed=$corpus/$(basename "$trace" .trace)
    got=$traces/$(basename "$trace" .trace).got
    VORN_FUZZ_TRACE=1 "$bin/fuzz_component" -runs=1 -detect_leaks=0 "$seed" >"$got" 2>/dev/null
    if ! cmp -s "$trace" "$got"; then
      echo "fuzz/run.sh: the seed $seed does not replay its session:"
      diff "$trace" "$got" | head -n 20
      return 1
    fi
  done
  # The demo's seed sends, in order, every command its session expects.
  local demo=examples/vantrel_demo.session
  sed -n 's/^expect sent //p' "$demo" | sed "s#\${path}#$(session_path "$demo")#" >"$traces/demo.expected"
  sed -n 's/^   << \[0\] \(.*\)   => .*$/\1/p' "$traces/$(seed_name "$demo").got" >"$traces/demo.sent"
  if ! awk 'BEGIN { n = 0; i = 0 } NR == FNR { want[n++] = $0; next } i < n && $0 == want[i] { i++ }
            END { if (i < n) { print "not sent: " want[i]; exit 1 } }' \
    "$traces/demo.expected" "$traces/demo.sent"; then
    echo "fuzz/run.sh: the demo's seed does not send what $demo expects"
    return 1
  fi
  echo "fuzz_component: $(ls "$traces"/*.trace | wc -l) seeds from the sessions replay them;" \
    "the demo's sends the $(wc -l <"$traces/demo.expected") commands its session expects"
}

# Target $1: seeds, the replay check, then the bounded run; its report goes to RUN/<target>/report.
fuzz_target() {
  local target=$1 work=$run/$1 rc=0 time runs rate cov
  mkdir -p "$work/corpus" "$work/artifacts" "$work/seeds"
  write_seeds "$target" "$work/corpus" "$work/seeds"
  if [ "$target" = fuzz_component ] && ! check_component_seeds "$work/corpus" "$work/seeds"; then
    return 1
  fi
  time=$(target_seconds "$target")
  # -close_fd_mask=2 silences the component's diagnostics; sanitizer reports still reach the log.
  "$bin/$target" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" $([ ! -d "fuzz/corpus/$target" ] || echo "fuzz/corpus/$target") >"$work/log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$work/log" | tail -1)
  echo "$target: ${runs:-0} executions in ${time} s (${rate:-0}/s), $cov, exit $rc"
  if [ "$rc" -ne 0 ]; then
    grep -v -E '^#[0-9]+' "$work/log" | tail -n 60
    ls "$work/artifacts"
    return 1
  fi
}

run=$build/run
summary=$run/summary.txt
mkdir -p "$run"
: >"$summary"
# The targets run side by side, each on a core of its own, the longest first; each report is
# printed whole, in the order given, once all have ended.
jobs=${VORN_FUZZ_JOBS:-$(nproc)}
mapfile -t longest_first < <(for target in "${targets[@]}"; do echo "$(target_seconds "$target") $target"; done |
  sort -s -k1,1nr | cut -d' ' -f2)
declare -A pid_of
for target in "${longest_first[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  mkdir -p "$run/$target"
  fuzz_target "$target" >"$run/$target/report" 2>&1 &
  pid_of[$target]=$!
done
status=0
for target in "${targets[@]}"; do
  rc=0
  wait "${pid_of[$target]}" || rc=$?
  cat "$run/$target/report"
  grep "^$target: .* executions in" "$run/$target/report" >>"$summary" || true
  [ "$rc" -eq 0 ] || status=1
done
exit $status
