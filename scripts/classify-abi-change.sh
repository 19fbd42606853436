# Sourced by scripts/ci-abi.sh and scripts/update-abi-baseline.sh: compares
# two ABI dumps of libzeltra-policy with abidiff and classifies the
# difference.
#
#   source scripts/classify-abi-change.sh
#   classify_abi_change OLD.abi NEW.abi [ABIDIFF OPTION...]
#
# Sets abi_report to abidiff's report and abi_verdict to one of
#   none          no difference
#   compatible    only additions: added functions, variables or symbols
#   incompatible  anything else: a removal, a changed function or variable
#                 (a changed signature, class layout or virtual table), or a
#                 difference abidiff itself calls incompatible
#   error         abidiff could not compare the dumps
# and abi_counts to "R removed, C changed, A added" from abidiff's summary.
#
# A change to a type's layout is in the "changed" count: abidiff (2.2) flags
# only removals as incompatible in its exit status, so the exit status alone
# would let a layout change pass as compatible.

# The sum of the numbers before WORD ("3 Removed") in TEXT.
summed_count() {
  awk -v word="$1" '{ for (i = 2; i <= NF; i++) if ($i ~ "^" word) n += $(i - 1) }
                    END { print n + 0 }' <<<"$2"
}

classify_abi_change() {
  local old=$1 new=$2
  shift 2
  local status=0
  abi_report=$(abidiff --suppressions abi/libzeltra-policy.abignore "$@" "$old" "$new") ||
    status=$?
  # Lines such as "Functions changes summary: 1 Removed, 1 Changed (28 filtered
  # out), 0 Added functions".
  local summary removed changed added
  summary=$(grep -E '^[A-Za-z ]+ changes summary:' <<<"$abi_report" || true)
  removed=$(summed_count Removed "$summary")
  changed=$(summed_count Changed "$summary")
  added=$(summed_count Added "$summary")
  abi_counts="$removed removed, $changed changed, $added added"
  # abidiff's exit status is a bit set: 1 error, 2 usage error, 4 ABI change,
  # 8 incompatible ABI change.
  if ((status & 3)); then
    abi_verdict=error
  elif ((status == 0)); then
    abi_verdict=none
  elif ((!(status & 8) && removed == 0 && changed == 0 && added > 0)); then
    abi_verdict=compatible
  else
    abi_verdict=incompatible
  fi
}
