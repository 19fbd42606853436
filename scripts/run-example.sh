#!/usr/bin/env bash
# Builds the library and runs the example host, which plays one request from
# start to end (--help and --version go to the host).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh build
cmake -S . -B build-example -G Ninja -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-example --target zeltra_example_host >/dev/null
exec build-example/examples/zeltra_example_host "$@"
