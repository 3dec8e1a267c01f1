# Each fuzz target under ASan and UBSan, side by side on a core each, 60 seconds each, the host's
# parsers 30 seconds each; any crash, leak, sanitizer report or ledger breach fails the stage.
# Prints the executions each target ran. Charged two cores, fewer than it runs: each run lasts its
# time whatever the load (a loaded machine runs fewer executions in it), so the stage takes no longer
# beside others, and it starts as soon as two cores are free instead of last.
# cores: 2
# jobs: 7
# takes: 85
set -euo pipefail
VORN_FUZZ_JOBS=${VORN_CORES:-$(nproc)} bash fuzz/run.sh 60
