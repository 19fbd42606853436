#!/bin/sh
# A process that holds the lock of a settings file is killed; the next edit
# then goes through: killed_lock_holder.sh TOOL HOLDER FILE.
set -u
tool=$1
holder=$2
file=$3
. "$(dirname "$0")/hold_lock.sh"
hold_lock "$holder" "$file"

echo "while the lock is held:"
"$tool" disable "$file" h264 decoder.ffmpeg --wait 0.2 2>&1
echo "exit status $?"

kill -KILL "$holder_pid"
wait "$holder_pid" 2>/dev/null
echo "after the holder was killed:"
timeout 10 "$tool" disable "$file" h264 decoder.ffmpeg --wait 5 2>&1
echo "exit status $?"
"$tool" show "$file"
