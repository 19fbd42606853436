#!/bin/sh
# Runs a command under a file-size limit of BLOCKS blocks of 512 bytes, with
# SIGXFSZ at its default action, which kills a program that writes past the
# limit unless the program ignores the signal itself and reports the failed
# write: with_file_size_limit.sh BLOCKS COMMAND...
blocks=$1
shift
ulimit -f "$blocks"
trap - XFSZ
exec "$@"
