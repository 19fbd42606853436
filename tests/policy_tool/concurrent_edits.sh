#!/bin/sh
# Sixteen editors at once, each disabling a name of its own in one settings
# file: concurrent_edits.sh TOOL FILE. Reports any editor that failed, then
# shows the file.
set -u
tool=$1
file=$2
editors="01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16"
pids=""
for editor in $editors; do
  "$tool" disable "$file" h264 "editor.$editor" --wait 60 2>"editor.$editor.err" &
  pids="$pids $!"
done
set -- $editors
for pid in $pids; do
  if ! wait "$pid"; then
    echo "editor $1 failed:"
    grep -v 'warning' "editor.$1.err"
  fi
  shift
done
"$tool" show "$file"
