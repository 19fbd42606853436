#!/usr/bin/env bash
# The ABI check: the policy library as built now must have exactly the binary
# interface recorded in abi/libzeltra-policy.abi, apart from what
# abi/libzeltra-policy.abignore suppresses. Any difference that abidiff
# reports fails, compatible additions as much as incompatible changes (a
# virtual operation moved or removed, a changed signature, a changed class
# layout), so the baseline always describes the library as it is. After
# abidiff's report, the last line says which of the three it is: no change,
# compatible additions only, or an incompatible change.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/classify-abi-change.sh

scripts/dump-abi.sh build-abi/libzeltra-policy.abi
classify_abi_change abi/libzeltra-policy.abi build-abi/libzeltra-policy.abi
[ -z "$abi_report" ] || printf '%s\n' "$abi_report"
case "$abi_verdict" in
  none)
    echo "ci-abi: no change: libzeltra-policy matches abi/libzeltra-policy.abi" ;;
  compatible)
    echo "ci-abi: compatible additions only ($abi_counts): raise the minor version," \
         "run scripts/update-abi-baseline.sh and commit the baseline" >&2
    exit 1 ;;
  incompatible)
    echo "ci-abi: incompatible change, a break ($abi_counts): it needs a new major" \
         "version; if it is intended, raise it and run scripts/update-abi-baseline.sh" >&2
    exit 1 ;;
  *)
    echo "ci-abi: abidiff could not compare the library with abi/libzeltra-policy.abi" >&2
    exit 1 ;;
esac
