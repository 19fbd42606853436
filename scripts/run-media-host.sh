#!/usr/bin/env bash
# Builds zeltra-media-host and zeltra-policy and runs the host. Arguments go
# to the host; with none it shows a run on a clip it makes: an H.264 encode
# (the NVENC encoder is tried first and, without an NVIDIA GPU, fails:
# libx264 takes over), the clip decoded again in the decoder policy's trial
# order, the same with the FFmpeg decoder disabled, which leaves only
# hardware candidates, and then one zeltra-policy edit of a settings file
# that puts the CUDA decoder first, which the host's trial order follows.
# Both programs are left in build-example/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh build media
cmake -S . -B build-example -G Ninja -DZELTRA_POLICY_BUILD_TESTS=OFF \
  -DZELTRA_POLICY_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-example --target zeltra-media-host zeltra-policy >/dev/null
mkdir -p build-example/bin
ln -sf ../tools/zeltra-media-host/zeltra-media-host ../tools/zeltra-policy/zeltra-policy \
  build-example/bin/
host=$PWD/build-example/bin/zeltra-media-host
policy=$PWD/build-example/bin/zeltra-policy
if [ $# -gt 0 ]; then
  exec "$host" "$@"
fi

demo=build-example/media-demo
rm -rf "$demo"
mkdir -p "$demo"
cd "$demo"
# Shows the command, runs it, and shows a failure's exit status.
run() {
  local program=$1
  shift
  echo "\$ $(basename "$program") $*"
  local status=0
  "$program" "$@" 2>&1 || status=$?
  [ "$status" -eq 0 ] || echo "(exit status $status)"
  echo
}
run "$host" encode clip.mp4 --codec h264 --frames 100
run "$host" decode clip.mp4
run "$host" decode clip.mp4 --disable decoder.ffmpeg
run "$policy" order host.settings h264 decoder.cuda.h264 decoder.ffmpeg
run "$host" decode clip.mp4 --settings host.settings
echo "The clip is $PWD/clip.mp4, the settings $PWD/host.settings; both programs are in"
echo "$(dirname "$host") ('zeltra-media-host --help', 'zeltra-policy --help')."
