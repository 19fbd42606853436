#!/usr/bin/env bash
# Regenerates the ABI baseline abi/libzeltra-policy.abi from the sources as
# they are, for an intended change of the binary interface. Builds what it
# needs, then prints abidiff's summary of what the new baseline accepts over
# the old one and whether that is compatible; commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/classify-abi-change.sh

baseline=abi/libzeltra-policy.abi
scripts/dump-abi.sh build-abi/new-baseline.abi
if [ -f "$baseline" ]; then
  classify_abi_change "$baseline" build-abi/new-baseline.abi --stat
  case "$abi_verdict" in
    none) echo "update-abi-baseline: no change of the binary interface to accept" ;;
    compatible | incompatible)
      printf '%s\n' "$abi_report"
      echo "update-abi-baseline: accepted $abi_verdict changes ($abi_counts)" ;;
    *)
      echo "update-abi-baseline: abidiff could not compare the new dump with $baseline" >&2
      exit 1 ;;
  esac
fi
mv build-abi/new-baseline.abi "$baseline"
echo "Updated $baseline; review it with 'git diff $baseline' and commit it."
