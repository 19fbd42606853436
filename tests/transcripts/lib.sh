# Sourced by every transcript (tests/transcripts/*.t) as its first line:
#
#   $ . "$TESTDIR/lib.sh"
#
# CTest runs each transcript with cram (tests/transcripts/CMakeLists.txt) and
# passes the programs' paths in the environment: ZELTRA_POLICY,
# ZELTRA_MEDIA_HOST, ZELTRA_MEDIA_HOST_FIXED_TABLE, ZELTRA_EXAMPLE_HOST,
# MEDIA_TEST_FILES and ZELTRA_POLICY_LOCK_HOLDER. The functions below run
# them by their own names, so that a transcript reads as a session would.
#
# Each case runs in an empty directory of its own (new_case), and a case's
# step under test sends its standard error to ../stderr, which the next line
# shows, so that what goes to which stream is checked as well.

transcript_home=$PWD

# new_case NAME: makes the empty directory NAME and goes there.
new_case() {
  cd "$transcript_home" && mkdir -- "$1" && cd -- "$1"
}

zeltra-policy() { "$ZELTRA_POLICY" "$@"; }
zeltra-media-host() { "$ZELTRA_MEDIA_HOST" "$@"; }
zeltra_example_host() { "$ZELTRA_EXAMPLE_HOST" "$@"; }
media_test_files() { "$MEDIA_TEST_FILES" "$@"; }

# use_fixed_candidate_table: from here on zeltra-media-host is the test
# program with the fixed table of candidates of
# tests/media_host/fixed_table_main.cpp, so that what it prints does not
# depend on this machine's libavcodec.
use_fixed_candidate_table() {
  ZELTRA_MEDIA_HOST=$ZELTRA_MEDIA_HOST_FIXED_TABLE
}

# skip_with_nvidia_driver: skips the transcript on a machine with an NVIDIA
# driver, whose CUDA decoders and NVENC encoder would open and serve where
# the transcript expects them to fail. FFmpeg loads the driver's libcuda.so.1
# and libnvidia-encode.so.1 at run time.
skip_with_nvidia_driver() {
  if /sbin/ldconfig -p | grep -Eq 'lib(cuda|nvidia-encode)\.so\.1 '; then
    exit 80
  fi
}
