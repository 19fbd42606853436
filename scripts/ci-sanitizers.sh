#!/usr/bin/env bash
# Builds the project twice with clang, once with AddressSanitizer and
# UndefinedBehaviorSanitizer and once with ThreadSanitizer (the presets in
# CMakePresets.json), and runs the whole test suite in each. Any sanitizer
# report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh ci

# ThreadSanitizer maps its shadow memory at fixed addresses, which clang 14
# cannot always do when the kernel randomises mappings widely; without
# address randomisation it always can.
no_aslr=()
if setarch "$(uname -m)" --addr-no-randomize true 2>/dev/null; then
  no_aslr=(setarch "$(uname -m)" --addr-no-randomize)
fi

source scripts/quietly.sh

for preset in asan-ubsan tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  quietly "build-$preset/build.log" cmake --build --preset "$preset"
  run=()
  [ "$preset" = tsan ] && run=("${no_aslr[@]}")
  quietly "build-$preset/test.log" "${run[@]}" ctest --preset "$preset" -j "$(nproc)"
  tail -n 3 "build-$preset/test.log"
done
