#!/usr/bin/env bash
# Measures what running the encoder in a worker process costs: the media
# host's encode of its test pattern with --isolation all against
# --isolation none, in interleaved rounds: 720p with libx264 (encoder.ffmpeg
# for h264) and with FFmpeg's MPEG-4 encoder, at the default threads, and a
# 720p H.264 to MPEG-4 transcode of a clip that the ffmpeg program makes.
# Prints a Markdown table of the medians: frames a second (the whole
# process, on the wall clock), the ratio isolated / in process, and the time
# to the first packet (the host's own to_first_packet_ms, the worker's start
# and open included), after a warm-up round. Builds an optimised host of its
# own (build-compare/). ZELTRA_ROUNDS sets the rounds (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh media measure

build=build-compare
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF -DZELTRA_POLICY_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zeltra-media-host >/dev/null
host=$PWD/$build/tools/zeltra-media-host/zeltra-media-host
work=$build/encoder-isolation-compare
mkdir -p "$work"
cd "$work"
[ -s h264_720p.mp4 ] || ffmpeg -nostdin -loglevel error -y -f lavfi \
  -i "testsrc2=size=1280x720:rate=25" -frames:v 300 -c:v libx264 -preset veryfast h264_720p.mp4

HOST=$host ROUNDS=${ZELTRA_ROUNDS:-7} python3 - <<'PY'
import json, os, statistics, subprocess, time

host = os.environ["HOST"]
rounds = int(os.environ["ROUNDS"])
pattern = ["--size", "1280x720", "--frames", "300"]
cases = [
    ("encode libx264 720p", ["encode", "out.mp4", "--codec", "h264"] + pattern),
    ("encode MPEG-4 720p", ["encode", "out.mp4", "--codec", "mpeg4"] + pattern),
    ("transcode H.264 720p to MPEG-4", ["transcode", "h264_720p.mp4", "out.mp4", "--codec", "mpeg4"]),
]
modes = ["none", "all"]
results = {(name, mode): [] for name, _ in cases for mode in modes}
# A warm-up round first, not counted; then the two modes in turns, which of
# them first alternating, so that neither always follows another case.
for turn in range(rounds + 1):
    for name, arguments in cases:
        for mode in modes if turn % 2 else reversed(modes):
            start = time.perf_counter()
            run = subprocess.run([host] + arguments +
                                 ["--exclusive", "encoder.ffmpeg", "--isolation", mode, "--json"],
                                 check=True, capture_output=True, text=True)
            seconds = time.perf_counter() - start
            report = json.loads(run.stdout)
            job = report.get("encode", report)
            if turn == 0:
                continue
            results[(name, mode)].append((job["frames"] / seconds,
                                          job["timings"]["to_first_packet_ms"]))

print("| case | in process, frames/s | isolated, frames/s | isolated / in process "
      "| first packet in process, ms | isolated, ms |")
print("|---|---:|---:|---:|---:|---:|")
for name, _ in cases:
    fps = {mode: statistics.median(r[0] for r in results[(name, mode)]) for mode in modes}
    first = {mode: statistics.median(r[1] for r in results[(name, mode)]) for mode in modes}
    print(f"| {name} | {fps['none']:.1f} | {fps['all']:.1f} | {fps['all'] / fps['none']:.3f} "
          f"| {first['none']:.2f} | {first['all']:.2f} |")
PY
