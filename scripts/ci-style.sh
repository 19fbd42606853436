#!/usr/bin/env bash
# The style check: every C++ file of the repository is formatted as
# .clang-format says, and clang-tidy (.clang-tidy) reports nothing on the
# sources of the libraries and programs, src/, host/src/ and tools/, with
# the headers they include.
# Files that git does not track yet (and does not ignore) are checked too,
# with a warning naming them, so that a new file is clean before it is added.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh build style

# Tracked files, then untracked ones that .gitignore does not exclude.
files_of() {
  git ls-files -- "$@"
  git ls-files --others --exclude-standard -- "$@"
}

mapfile -t untracked < <(git ls-files --others --exclude-standard -- '*.cpp' '*.cc' '*.h' '*.hpp')
if [ ${#untracked[@]} -gt 0 ]; then
  echo "ci-style: warning: checking ${#untracked[@]} C++ file(s) that git does not track:" \
       "${untracked[*]}" >&2
fi

mapfile -t cxx_files < <(files_of '*.cpp' '*.cc' '*.h' '*.hpp')
clang-format --dry-run -Werror "${cxx_files[@]}"
echo "ci-style: clang-format: ${#cxx_files[@]} files formatted"

# Configuring is enough: clang-tidy needs only the compile commands.
cmake -S . -B build-style -G Ninja -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_EXAMPLES=OFF -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF >/dev/null
mapfile -t sources < <(files_of 'src/*.cpp' 'host/src/*.cpp' 'tools/*.cpp')
if ! report=$(printf '%s\0' "${sources[@]}" |
              xargs -0 -n 1 -P "$(nproc)" clang-tidy -p build-style --quiet 2>&1); then
  # Leave out clang's counts of the warnings it suppressed in system headers.
  grep -v '^[0-9]* warnings\? generated\.$' <<<"$report" >&2
  echo "ci-style: clang-tidy found problems" >&2
  exit 1
fi
echo "ci-style: clang-tidy: ${#sources[@]} sources clean"
