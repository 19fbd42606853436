# Sourced by the CI scripts that run long, chatty steps.
#
#   source scripts/quietly.sh
#   quietly LOG COMMAND [ARGUMENT...]
#
# Runs COMMAND with its output in LOG, and prints LOG only when COMMAND fails
# (returning its failure).
quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    return 1
  fi
}
