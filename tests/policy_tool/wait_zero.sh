#!/bin/sh
# --wait 0 tries once: a held lock fails at once, a free one is taken:
# wait_zero.sh TOOL HOLDER FILE.
set -u
tool=$1
holder=$2
file=$3
. "$(dirname "$0")/hold_lock.sh"
hold_lock "$holder" "$file"

echo "while the lock is held:"
timeout 5 "$tool" disable "$file" h264 decoder.ffmpeg --wait 0 2>&1
echo "exit status $?"

kill -KILL "$holder_pid"
wait "$holder_pid" 2>/dev/null
echo "once it is free:"
timeout 5 "$tool" disable "$file" h264 decoder.ffmpeg --wait 0 2>&1
echo "exit status $?"
