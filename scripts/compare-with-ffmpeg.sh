#!/usr/bin/env bash
# Measures zeltra-media-host beside the ffmpeg program: decoding H.264, VP9
# and AV1 clips, encoding H.264 and transcoding H.264 to H.264, in turns, at
# the same thread counts and at each program's defaults; prints Markdown
# tables of the throughput and the ratio host / ffmpeg, the encoders' output
# sizes, the policy's share of the host's runs, the time to the first frame,
# and the time and peak memory of the host's decodes with and without the
# packets kept for a fallback. Builds an optimised host of its own
# (build-compare/); the clips, made by the ffmpeg program, are kept in
# build-compare/ffmpeg-compare/clips. Arguments go to
# scripts/compare-with-ffmpeg.py, e.g. --rounds 9, --threads 1,8,default or
# --kinds decode (only the decoding rows).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh media measure

build=build-compare
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF -DZELTRA_POLICY_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zeltra-media-host >/dev/null
exec python3 scripts/compare-with-ffmpeg.py --host "$PWD/$build/tools/zeltra-media-host/zeltra-media-host" \
  --work "$build/ffmpeg-compare" "$@"
