#!/usr/bin/env bash
# Measures what running the decoder in a worker process costs: the media
# host's decode (and an H.264 transcode) with --isolation all against
# --isolation none, in interleaved rounds, of clips that the ffmpeg program
# makes: 1080p H.264 and 720p VP9 and AV1 at the default threads. Prints a
# Markdown table of the medians: frames a second (the whole process, on the
# wall clock), the ratio isolated / in process, and the time to the first
# frame (the host's own to_first_frame_ms, and the whole process's run to
# it includes the zygote's fork at the start). Builds an optimised host of
# its own (build-compare/). ZELTRA_ROUNDS sets the rounds (default 7);
# ZELTRA_FRAMES the frames of the H.264 and VP9 clips (default 300; the AV1
# clip has half as many), so that what a worker costs once per run can be
# told from what it costs per frame.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh media measure

build=build-compare
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF -DZELTRA_POLICY_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zeltra-media-host >/dev/null
host=$PWD/$build/tools/zeltra-media-host/zeltra-media-host
work=$build/isolation-compare
mkdir -p "$work"
cd "$work"
make_clip() {
  [ -s "$1" ] || ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=$2:rate=25" \
    -frames:v "$3" "${@:4}" "$1"
}
frames=${ZELTRA_FRAMES:-300}
if ! [[ $frames =~ ^[1-9][0-9]{0,5}$ ]]; then
  echo "compare-isolation: ZELTRA_FRAMES must be a whole number from 1 to 999999" >&2
  exit 2
fi
make_clip "h264_1080p_$frames.mp4" 1920x1080 "$frames" -c:v libx264 -preset medium
make_clip "vp9_720p_$frames.webm" 1280x720 "$frames" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1
make_clip "av1_720p_$frames.mkv" 1280x720 $((frames / 2)) -c:v libaom-av1 -cpu-used 8 -row-mt 1

HOST=$host FRAMES=$frames ROUNDS=${ZELTRA_ROUNDS:-7} python3 - <<'PY'
import json, os, statistics, subprocess, time

host = os.environ["HOST"]
rounds = int(os.environ["ROUNDS"])
frames = os.environ["FRAMES"]
cases = [
    ("decode H.264 1080p", ["decode", f"h264_1080p_{frames}.mp4"]),
    ("decode VP9 720p", ["decode", f"vp9_720p_{frames}.webm"]),
    ("decode AV1 720p", ["decode", f"av1_720p_{frames}.mkv"]),
    ("transcode H.264 1080p to H.264",
     ["transcode", f"h264_1080p_{frames}.mp4", "out.mkv", "--codec", "h264"]),
]
modes = ["none", "all"]
results = {(name, mode): [] for name, _ in cases for mode in modes}
for _ in range(rounds):
    for name, arguments in cases:
        for mode in modes:
            start = time.perf_counter()
            run = subprocess.run([host] + arguments + ["--isolation", mode, "--json"],
                                 check=True, capture_output=True, text=True)
            seconds = time.perf_counter() - start
            report = json.loads(run.stdout)
            job = report["decode"] if "decode" in report else report["inputs"][0]
            results[(name, mode)].append((job["frames"] / seconds, job["timings"]["to_first_frame_ms"]))

print("| case | in process, frames/s | isolated, frames/s | isolated / in process "
      "| first frame in process, ms | isolated, ms |")
print("|---|---:|---:|---:|---:|---:|")
for name, _ in cases:
    fps = {mode: statistics.median(r[0] for r in results[(name, mode)]) for mode in modes}
    first = {mode: statistics.median(r[1] for r in results[(name, mode)]) for mode in modes}
    print(f"| {name} | {fps['none']:.1f} | {fps['all']:.1f} | {fps['all'] / fps['none']:.3f} "
          f"| {first['none']:.2f} | {first['all']:.2f} |")
PY
