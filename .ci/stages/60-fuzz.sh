# Each fuzz target under ASan and UBSan, 60 seconds each, the host's parsers 30 seconds each; any
# crash, leak, sanitizer report or ledger breach fails the stage. Prints the executions each target ran.
set -euo pipefail
bash fuzz/run.sh 60
