#!/usr/bin/env bash
# The API reference: Doxygen over the public headers, where any warning (an
# undocumented public entity, a broken reference) fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh build docs

cmake -S . -B build-docs -G Ninja -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_EXAMPLES=OFF -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-docs --target docs
echo "ci-docs: the API reference built without a warning: build-docs/docs/html/index.html"
