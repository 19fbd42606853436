#!/usr/bin/env bash
# A multi-pass encoding ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE removes
# its scratch directory and ends by the signal; one ended by SIGKILL leaves
# it, and the next multi-pass encoding removes it, but not the directory of
# a process that still runs. An encoding started with SIGINT ignored keeps
# it ignored: interrupted_multipass.sh HOST.
set -u
set -m  # background jobs keep SIGINT, as they do in an interactive shell
exec 2>/dev/null  # the shell's notes on its jobs name their process ids
host=$1
export TMPDIR=$PWD/tmp
mkdir -p "$TMPDIR"

# Waits until the encoding `pid` has a scratch file, that is, it is in pass 1.
wait_for_scratch_file() {
  local tries=0
  until ls "$TMPDIR"/zeltra-media-host-*/* >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 3000 ] || ! kill -0 "$1" 2>/dev/null; then
      echo "the encoding wrote no scratch file"
      kill -KILL "$1" 2>/dev/null
      exit 1
    fi
    sleep 0.01
  done
}

scratch_directories() {
  find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'zeltra-media-host-*' | wc -l
}

# SIGINT ignored, as for a job started with & by a non-interactive shell:
# the encoding goes on, its scratch directory with it, until SIGTERM.
(
  trap '' INT
  exec "$host" encode clip.mkv --codec h264 --multipass --frames 1000000 --size 640x480 \
    >/dev/null 2>&1
) &
pid=$!
wait_for_scratch_file "$pid"
kill -s INT "$pid"
sleep 0.5
if kill -0 "$pid" 2>/dev/null; then
  echo "ignored SIGINT: still running, scratch directories: $(scratch_directories)"
fi
kill -s TERM "$pid"
wait "$pid"
echo "then SIGTERM: exit status $?, scratch directories left: $(scratch_directories)"

for signal in INT TERM HUP PIPE KILL; do
  "$host" encode clip.mkv --codec h264 --multipass --frames 1000000 --size 640x480 \
    >/dev/null 2>&1 &
  pid=$!
  wait_for_scratch_file "$pid"
  kill -s "$signal" "$pid"
  wait "$pid"
  echo "SIG$signal: exit status $?, scratch directories left: $(scratch_directories)," \
    "output: $(ls -A | grep -cv '^tmp$')"
done

mkdir "$TMPDIR/zeltra-media-host-$$-running"
"$host" encode clip.mkv --codec h264 --multipass --frames 5 >/dev/null
echo "after the next multi-pass encoding: scratch directories left: $(scratch_directories)"
test -d "$TMPDIR/zeltra-media-host-$$-running" && echo "the running process's directory stays"
