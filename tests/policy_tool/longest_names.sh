#!/bin/sh
# Settings files of the longest names that the file system takes are edited
# and read like any other; their lock files' names keep within that limit
# too. Prints the lengths of the names in the directory: longest_names.sh TOOL.
set -eu
tool=$1
for length in 236 250 255; do
  name=$(printf "%0${length}d" 0)
  "$tool" disable "$name" h264 decoder.ffmpeg
  "$tool" show "$name" >/dev/null
done
ls -A | awk '{ print length($0), substr($0, length($0) - 4) }' | sort -n
