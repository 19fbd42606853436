#!/usr/bin/env bash
# The style check: every C++ file of the repository is formatted as
# .clang-format says, and clang-tidy (.clang-tidy) reports nothing on the
# libraries' sources, src/ and host/src/, with the headers they include.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh build style

mapfile -t cxx_files < <(git ls-files -- '*.cpp' '*.cc' '*.h' '*.hpp')
clang-format --dry-run -Werror "${cxx_files[@]}"
echo "ci-style: clang-format: ${#cxx_files[@]} files formatted"

# Configuring is enough: clang-tidy needs only the compile commands.
cmake -S . -B build-style -G Ninja -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_EXAMPLES=OFF -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF >/dev/null
mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'host/src/*.cpp')
if ! report=$(printf '%s\0' "${sources[@]}" |
              xargs -0 -n 1 -P "$(nproc)" clang-tidy -p build-style --quiet 2>&1); then
  # Leave out clang's counts of the warnings it suppressed in system headers.
  grep -v '^[0-9]* warnings\? generated\.$' <<<"$report" >&2
  echo "ci-style: clang-tidy found problems" >&2
  exit 1
fi
echo "ci-style: clang-tidy: ${#sources[@]} sources clean"
