#!/usr/bin/env bash
# Builds the programs and the input-limits benchmark in an optimised Release
# build of their own (build-bench/) and prints, for inputs that fill the
# limits of a settings file (1 MiB) and of a JSON document (8 MiB) with
# adversarial shapes, in ascending and descending order, the wall time and
# peak memory of each program run that reads them. It judges nothing: the
# figures are to be read against "about a second" and "a small multiple of
# the input's size" (docs/performance.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh test

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=ON -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zeltra_input_limits_bench zeltra-policy zeltra-media-host >/dev/null

inputs="$build/input-limits"
rm -rf "$inputs"
mkdir -p "$inputs"
"$build/bench/zeltra_input_limits_bench" \
  --policy-tool "$build/tools/zeltra-policy/zeltra-policy" \
  --media-host "$build/tools/zeltra-media-host/zeltra-media-host" \
  --dir "$inputs"
