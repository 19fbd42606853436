#!/usr/bin/env bash
# Builds the settings-stream fuzz target (clang, libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer; the "fuzz" preset) and
# runs it for ZELTRA_FUZZ_SECONDS seconds, 60 unless set, starting from the
# seed corpus and the kept regression inputs under fuzz/. Any crash, leak,
# timeout or sanitizer report fails the run; the input that caused it is
# left in build-fuzz/run/findings/, to be kept under fuzz/regressions/ with
# the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh ci

cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz >build-fuzz/build.log 2>&1; then
  cat build-fuzz/build.log
  exit 1
fi

run=build-fuzz/run
rm -rf "$run"
mkdir -p "$run/corpus" "$run/findings"
# New inputs go to the first directory, so the committed corpus stays as it is.
if ! build-fuzz/fuzz/zeltra_settings_stream_fuzzer \
    -max_total_time="${ZELTRA_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$run/findings/" \
    "$run/corpus" fuzz/corpus fuzz/regressions >"$run/fuzz.log" 2>&1; then
  tail -n 80 "$run/fuzz.log"
  echo "ci-fuzz: the fuzzer found a problem; the input is in $run/findings/" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' \
  "$run/fuzz.log"
