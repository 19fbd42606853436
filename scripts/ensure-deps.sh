#!/usr/bin/env bash
# Installs the Debian packages that the named parts of the build need and
# the machine lacks. As root it runs apt-get; otherwise it prints the exact
# command and fails.
#
#   scripts/ensure-deps.sh build        compiler, CMake, Ninja, Boost, CLI11, nlohmann/json,
#                                       help2man (zeltra-policy and its man page)
#   scripts/ensure-deps.sh media        build + FFmpeg's libraries, CLI11, nlohmann/json
#                                       (the media host)
#   scripts/ensure-deps.sh test         build + media + GoogleTest, Google Benchmark, strace,
#                                       the ffmpeg program (the media host's frames are
#                                       compared with its own), cram and jq (the
#                                       transcripts)
#   scripts/ensure-deps.sh ci           test + clang tools, sanitizer runtimes, libabigail,
#                                       packages, docs
#   scripts/ensure-deps.sh samples      media + the ffmpeg program (the media host on the
#                                       sample videos of Debian packages)
#   scripts/ensure-deps.sh packages     what makes and checks the Debian packages
#   scripts/ensure-deps.sh docs         Doxygen, for the API reference
#   scripts/ensure-deps.sh plot         gnuplot, for the benchmark plot
#   scripts/ensure-deps.sh measure      jq, for the media host's time to the first frame;
#                                       python3, ffmpeg and hyperfine, to measure the host
#                                       beside the ffmpeg program
#   scripts/ensure-deps.sh abi          build + libabigail (the ABI check)
#   scripts/ensure-deps.sh style        build + clang-format, clang-tidy (the style check)
set -euo pipefail

packages=(g++ cmake ninja-build libboost-dev libcli11-dev nlohmann-json3-dev help2man)
media=(pkg-config libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libcli11-dev nlohmann-json3-dev)
for part in "$@"; do
  case "$part" in
    build) ;;
    media) packages+=("${media[@]}") ;;
    test) packages+=(libgtest-dev libbenchmark-dev strace ffmpeg python3-cram jq "${media[@]}") ;;
    ci) packages+=(libgtest-dev libbenchmark-dev strace ffmpeg python3-cram jq "${media[@]}" clang clang-format
                   clang-tidy libclang-rt-14-dev abigail-tools dpkg-dev file lintian doxygen) ;;
    samples) packages+=(ffmpeg "${media[@]}") ;;
    packages) packages+=(pkg-config dpkg-dev file lintian) ;;
    docs) packages+=(doxygen) ;;
    plot) packages+=(gnuplot-nox) ;;
    measure) packages+=(jq python3 ffmpeg hyperfine) ;;
    abi) packages+=(abigail-tools) ;;
    style) packages+=(clang-format clang-tidy) ;;
    *) echo "ensure-deps: unknown part '$part'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
