#!/usr/bin/env bash
# A media host killed with SIGKILL in the middle of a decode leaves no
# worker and no zygote behind: they end with it, by their parent-death
# signal and their socket's end. host_killed.sh HOST FFMPEG, in a scratch
# directory of its own.
set -u
host=$1
ffmpeg=$2

# The processes whose parent is $1, that have not ended.
children_of() {
  local stat
  for stat in /proc/[0-9]*/stat; do
    # pid (name) state ppid ...
    read -r line <"$stat" 2>/dev/null || continue
    set -- "$1" ${line##*) }
    if [ "$3" = "$1" ] && [ "$2" != Z ]; then
      echo "${stat//[^0-9]/}"
    fi
  done
}

alive() {
  local pid state
  for pid in "$@"; do
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$pid/stat" 2>/dev/null) || continue
    [ "$state" != Z ] && echo "$pid"
  done
}

"$ffmpeg" -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 50 \
  -c:v libvpx-vp9 -deadline realtime -cpu-used 8 clip.webm || exit 1
# Each frame 200 ms late: the decode is still going when it is killed.
"$host" decode clip.webm --isolation all --inject-failure decoder.ffmpeg@open:slow=200 \
  >/dev/null &
pid=$!
zygote=
workers=
for _ in $(seq 200); do
  zygote=$(children_of "$pid")
  [ -n "$zygote" ] && workers=$(children_of "$zygote")
  [ -n "$workers" ] && break
  sleep 0.05
done
if [ -z "$workers" ]; then
  echo "no worker was started"
  kill -KILL "$pid"
  exit 1
fi
kill -KILL "$pid"
wait "$pid" 2>/dev/null
for _ in $(seq 100); do
  left=$(alive $zygote $workers)
  [ -z "$left" ] && exit 0
  sleep 0.05
done
echo "left behind: $left (zygote $zygote, workers $workers)"
exit 1
