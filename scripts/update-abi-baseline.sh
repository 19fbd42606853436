#!/usr/bin/env bash
# Regenerates the ABI baseline abi/libzeltra-policy.abi from the sources as
# they are, for an intended change of the binary interface. Builds what it
# needs; commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/dump-abi.sh abi/libzeltra-policy.abi
echo "Updated abi/libzeltra-policy.abi; review it with 'git diff --stat abi/' and commit it."
