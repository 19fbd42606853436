#!/bin/sh
# --wait 0 tries once: a held lock fails at once, a free one is taken:
# wait_zero.sh TOOL HOLDER FILE.
set -u
tool=$1
holder=$2
file=$3
"$holder" "$file" holding &
holder_pid=$!
tries=0
while [ ! -e holding ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1000 ]; then
    echo "the holder did not take the lock"
    kill -KILL "$holder_pid"
    exit 1
  fi
  sleep 0.01
done

echo "while the lock is held:"
timeout 5 "$tool" disable "$file" h264 decoder.ffmpeg --wait 0 2>&1
echo "exit status $?"

kill -KILL "$holder_pid"
wait "$holder_pid" 2>/dev/null
echo "once it is free:"
timeout 5 "$tool" disable "$file" h264 decoder.ffmpeg --wait 0 2>&1
echo "exit status $?"
