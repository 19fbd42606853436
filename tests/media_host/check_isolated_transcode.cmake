# A transcode whose decoder runs in a worker on many threads, while the
# host's encoder keeps frames for its look-ahead, gets every frame: the
# worker always has a buffer of its frame pool to send the next frame in,
# however many the host holds. The ffmpeg program makes 60 frames of 1080p
# H.264 (libx264's defaults: B-frames, a long group of pictures, so that the
# decoder on its threads keeps many pictures); the media host transcodes
# them to H.264 with --isolation all, and its decoder serves to the end.
#
#   cmake -DFFMPEG=ffmpeg -DHOST=zeltra-media-host -DWORK=dir -P this
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND "${FFMPEG}" -nostdin -hide_banner -loglevel error -y -f lavfi
                        -i "testsrc2=size=1920x1080:rate=25" -frames:v 60 -c:v libx264 clip.mp4
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "making the clip failed: ${err}")
endif()
execute_process(COMMAND "${HOST}" transcode clip.mp4 out.mkv --codec h264 --isolation all
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Attempt 1: decoder\\.ffmpeg \\(h264\\): opened and served, "
   OR NOT out MATCHES "\n  Frames decoded: 60\n")
  message(FATAL_ERROR "the transcode (exit ${rc}):\n${out}${err}")
endif()
