# Each fuzz target for 60 seconds under ASan and UBSan; any crash, leak, sanitizer report or ledger
# breach fails the stage. Prints the executions each target ran.
set -euo pipefail
bash fuzz/run.sh 60
