#!/usr/bin/env bash
# Builds the policy library with debug information in build-abi/ and writes
# its binary interface, as libabigail's XML, to the file given:
#
#   scripts/dump-abi.sh OUTPUT.abi
#
# The ABI check and the baseline update both go through here, so that the
# two dumps they compare come from the same compiler, flags and options.
# The dump holds no path of the machine: sources are compiled with their
# directory mapped away, and abidw leaves out locations and build paths.
# Type ids are hashes of the types rather than numbers counted through the
# dump, so that a change of the interface changes only the lines that
# describe it and the baseline's diff can be reviewed.
#
# The sources are compiled as one unity translation unit: libabigail (2.2)
# ties a member function's symbol to its declaration only when the function
# is defined in the translation unit whose copy of the class it keeps, and
# without that tie it does not compare the function's return type.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: scripts/dump-abi.sh OUTPUT.abi" >&2; exit 2; }
output=$1

scripts/ensure-deps.sh build abi
# g++ always: another compiler describes the same types differently in its
# debug information.
cmake -S . -B build-abi -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$PWD/=" \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 \
  -DZELTRA_POLICY_BUILD_TESTS=OFF -DZELTRA_POLICY_BUILD_EXAMPLES=OFF \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF -DZELTRA_POLICY_INSTALL=OFF >/dev/null
cmake --build build-abi --target zeltra_policy >/dev/null

abidw --type-id-style hash --no-corpus-path --no-comp-dir-path --no-show-locs \
  --drop-undefined-syms --exported-interfaces-only --out-file "$output" \
  build-abi/src/libzeltra-policy.so
