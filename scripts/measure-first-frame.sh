#!/usr/bin/env bash
# Measures what the policy costs in a real open: zeltra-media-host's time to
# the first decoded frame, split into opening the input, the policy's calls,
# the failed trials, and the successful open and first decode. The host
# times each part in-process on a steady clock and reports it in its JSON;
# this script builds an optimised host of its own (build-perf/), makes the
# clips with the host's encode mode, decodes each clip ZELTRA_RUNS times
# (default 30) in a fresh process and prints the medians as a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh test measure

build=build-perf
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTRA_POLICY_BUILD_TESTS=ON \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF -DZELTRA_POLICY_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zeltra-media-host media_test_files >/dev/null
host=$PWD/$build/tools/zeltra-media-host/zeltra-media-host
files=$PWD/$build/tests/media_host/media_test_files

work=$build/first-frame
rm -rf "$work"
mkdir -p "$work"
cd "$work"
"$host" encode h264.mp4 --codec h264 --frames 50 >/dev/null
"$host" encode mpeg2.mkv --codec mpeg2video --frames 50 >/dev/null
"$files" order cuda-first.settings h264 decoder.cuda.h264 decoder.ffmpeg
runs=${ZELTRA_RUNS:-30}

# One table row: the medians over the runs of `decode ARGS... --json`.
measure() {
  local label=$1
  shift
  for _ in $(seq "$runs"); do
    "$host" decode "$@" --json
  done | jq -rs --arg name "$label" '
    def median: sort | if length % 2 == 1 then .[length / 2 | floor]
                       else (.[length / 2 - 1] + .[length / 2]) / 2 end;
    def ms(f): map(f) | median | . * 1000 | round / 1000 | tostring;
    def us(f): map(f) | median | . * 10000 | round / 10 | tostring;
    map(. as $run | .inputs[0] + {policy: $run.policy_timings}) |
    "| \($name) | \(ms(.timings.probe_ms)) | \(us(.policy.create_ms)) | \(us(.policy.settings_ms)) | " +
    "\(us(.timings.sort_ms + .timings.filter_disabled_ms)) | \(ms(.timings.failed_trials_ms)) | " +
    "\(ms(.timings.open_ms)) | \(ms(.timings.first_frame_ms)) | \(ms(.timings.to_first_frame_ms)) | " +
    "\(us(.timings.explain_ms)) |"'
}

echo "| decode | open input (ms) | policy factory (µs) | settings file (µs) | sort + filter (µs) | failed trials (ms) | open (ms) | first frame (ms) | to first frame (ms) | explanation (µs) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
measure "H.264 in MP4, FFmpeg decoder first" h264.mp4
measure "H.264 in MP4, CUDA first (fails to open)" h264.mp4 --settings cuda-first.settings
measure "MPEG-2 in Matroska, FFmpeg decoder first" mpeg2.mkv
echo
echo "Medians of $runs runs each; $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)."
