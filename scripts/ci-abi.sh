#!/usr/bin/env bash
# The ABI check: the policy library as built now must have exactly the binary
# interface recorded in abi/libzeltra-policy.abi, apart from what
# abi/libzeltra-policy.abignore suppresses. Any difference that abidiff
# reports fails, incompatible ones (a virtual operation moved or removed, a
# changed signature, a changed class layout) as much as additions, so the
# baseline always describes the library as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/dump-abi.sh build-abi/libzeltra-policy.abi
status=0
abidiff --suppressions abi/libzeltra-policy.abignore \
  abi/libzeltra-policy.abi build-abi/libzeltra-policy.abi || status=$?
if [ "$status" -ne 0 ]; then
  echo "ci-abi: the ABI of libzeltra-policy differs from abi/libzeltra-policy.abi" \
       "(abidiff exit status $status)." >&2
  echo "ci-abi: if the change is intended, run scripts/update-abi-baseline.sh and commit" \
       "the new baseline; for an incompatible change, raise the major version too." >&2
  exit 1
fi
echo "ci-abi: libzeltra-policy matches abi/libzeltra-policy.abi"
