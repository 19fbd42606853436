#!/bin/sh
# Runs a command that may not write a single byte to any file, so that every
# save fails with "File too large" (the signal that would kill it is ignored).
ulimit -f 0
trap '' XFSZ
exec "$@"
