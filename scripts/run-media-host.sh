#!/usr/bin/env bash
# Builds zeltra-media-host and runs it. Arguments go to the host; with none
# it shows a run on a clip it makes: an H.264 encode (the NVENC encoder is
# tried first and, without an NVIDIA GPU, fails: libx264 takes over), the
# clip decoded again in the decoder policy's trial order, and the same with
# the FFmpeg decoder disabled, which leaves only hardware candidates.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh build media
cmake -S . -B build-example -G Ninja -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-example --target zeltra-media-host >/dev/null
host=$PWD/build-example/tools/zeltra-media-host/zeltra-media-host
if [ $# -gt 0 ]; then
  exec "$host" "$@"
fi

demo=build-example/media-demo
rm -rf "$demo"
mkdir -p "$demo"
cd "$demo"
# Shows the command, runs it, and shows a failure's exit status.
run() {
  echo "\$ zeltra-media-host $*"
  local status=0
  "$host" "$@" 2>&1 || status=$?
  [ "$status" -eq 0 ] || echo "(exit status $status)"
  echo
}
run encode clip.mp4 --codec h264 --frames 100
run decode clip.mp4
run decode clip.mp4 --disable decoder.ffmpeg
echo "The clip is $PWD/clip.mp4; 'scripts/run-media-host.sh --help' shows the commands."
