#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer; the "fuzz" preset) and runs them for
# ZELTRA_FUZZ_SECONDS seconds in all, 60 unless set, in five runs that share
# that time:
#   - the settings stream (property-tree reader and a policy's Deserialize)
#     on small inputs, from the seed corpus and the kept regression inputs;
#   - the same target on inputs up to the settings-file limit (1 MiB), from
#     seeds at that limit with their entries ascending, made for the run by
#     zeltra_fuzz_seed_writer --at-the-limit;
#   - the JSON document that zeltra-policy import reads, with the tool's
#     shape checks, from fuzz/json_corpus and fuzz/json_regressions;
#   - the media host's reader of HEVC picture hashes in packets, from
#     fuzz/picture_hash_corpus;
#   - the messages of a media host's decoder and encoder workers, as the
#     host parses and checks them, from fuzz/worker_corpus and
#     fuzz/worker_regressions.
# Every run sets libFuzzer's -timeout, -rss_limit_mb and -malloc_limit_mb,
# so that an input that takes seconds, or memory far beyond its size, is a
# finding like a crash, a leak or a sanitizer report. The input that caused
# it is left in build-fuzz/run/<run>/findings/, to be kept under
# fuzz/regressions/ (or fuzz/json_regressions/, fuzz/worker_regressions/) with
# the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh ci

cmake --preset fuzz >/dev/null
if ! cmake --build --preset fuzz >build-fuzz/build.log 2>&1; then
  cat build-fuzz/build.log
  exit 1
fi

seconds=${ZELTRA_FUZZ_SECONDS:-60}
share=$(( seconds / 5 > 1 ? seconds / 5 : 1 ))
settings_limit=$(( 1 << 20 ))
rm -rf build-fuzz/run

# run NAME TARGET LIBFUZZER-OPTIONS... -- CORPUS-DIRECTORIES...
# New inputs go to the run's own first directory, so the committed corpora
# stay as they are.
run() {
  local name=$1 target=$2
  shift 2
  local options=()
  while [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  shift
  local dir="build-fuzz/run/$name"
  mkdir -p "$dir/corpus" "$dir/findings"
  if ! "build-fuzz/fuzz/$target" -max_total_time="$share" -print_final_stats=1 \
      -artifact_prefix="$dir/findings/" "${options[@]}" \
      "$dir/corpus" "$@" >"$dir/fuzz.log" 2>&1; then
    tail -n 80 "$dir/fuzz.log"
    echo "ci-fuzz: $name: the fuzzer found a problem; the input is in $dir/findings/" >&2
    exit 1
  fi
  echo "$name:"
  grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added|stat::slowest_unit_time_sec|stat::peak_rss_mb)' \
    "$dir/fuzz.log" | sed 's/^/  /'
}

# Small inputs run in milliseconds: one that takes two seconds is a finding.
run settings-stream zeltra_settings_stream_fuzzer \
  -timeout=2 -rss_limit_mb=1024 -malloc_limit_mb=64 \
  -- fuzz/corpus fuzz/regressions

# Inputs at the settings limit take about two seconds each here, and some
# 450 MB with the sanitizers. Deserialize applies entries in the stream's
# order, so descending seeds would take minutes by design: the seeds are
# ascending, and the programs' sorted reading of both orders is measured by
# the input-limits benchmark.
mkdir -p build-fuzz/run/at-the-limit-seeds
build-fuzz/fuzz/zeltra_fuzz_seed_writer --at-the-limit build-fuzz/run/at-the-limit-seeds
run settings-stream-at-the-limit zeltra_settings_stream_fuzzer \
  -max_len="$settings_limit" -len_control=0 -timeout=15 -rss_limit_mb=1536 -malloc_limit_mb=64 \
  -- build-fuzz/run/at-the-limit-seeds fuzz/corpus

run settings-json zeltra_settings_json_fuzzer \
  -max_len=65536 -timeout=2 -rss_limit_mb=1024 -malloc_limit_mb=64 \
  -dict=fuzz/settings_json.dict \
  -- fuzz/json_corpus fuzz/json_regressions

# A packet of up to 1 MiB is read in linear time and memory.
run picture-hash zeltra_picture_hash_fuzzer \
  -max_len=1048576 -timeout=2 -rss_limit_mb=1024 -malloc_limit_mb=64 \
  -- fuzz/picture_hash_corpus

run worker-message zeltra_worker_message_fuzzer \
  -max_len=4096 -timeout=2 -rss_limit_mb=1024 -malloc_limit_mb=64 \
  -- fuzz/worker_corpus fuzz/worker_regressions
