#!/usr/bin/env bash
# Builds everything and runs all the tests. ZELTRA_WERROR=ON turns warnings
# into errors; ZELTRA_BUILD_DIR names the build directory (default build/),
# so that a build with other options keeps a directory of its own instead of
# reconfiguring, and so rebuilding, the usual one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZELTRA_BUILD_DIR:-build}
scripts/ensure-deps.sh test
cmake -S . -B "$build" -G Ninja -DZELTRA_POLICY_BUILD_TESTS=ON \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=ON -DZELTRA_POLICY_WERROR="${ZELTRA_WERROR:-OFF}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
