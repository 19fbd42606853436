# A stream whose frames grow past --max-pixels in its middle fails the decode
# as one that starts too large does, whatever the codec: the ffmpeg program
# makes 8 frames of 320x240 and 4 of 640x480, and joins them (its concat
# demuxer, packets copied) into one stream; decoded with --max-pixels 100000,
# the first 8 frames come out, then the decode fails with exit status 1, the
# size and the limit, and writes no --output. Without the limit the stream
# decodes whole, 12 frames.
#
#   cmake -DFFMPEG=ffmpeg -DHOST=zeltra-media-host -DWORK=dir -DEXTENSION=mkv
#         "-DENCODE=-c:v;libx264" -P this
#
# On one thread the refusal comes after the 8th frame exactly; on the threads
# FFmpeg chooses, a decoder may refuse it while earlier frames are still
# being decoded, so that fewer have come out.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(ffmpeg "${FFMPEG}" -nostdin -hide_banner -loglevel error -y)
foreach(part IN ITEMS "small|320x240|8" "large|640x480|4")
  string(REPLACE "|" ";" part "${part}")
  list(POP_FRONT part name size frames)
  execute_process(COMMAND ${ffmpeg} -f lavfi -i "testsrc2=size=${size}:rate=25" -frames:v ${frames}
                          ${ENCODE} "${name}.${EXTENSION}"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "making the ${size} part failed: ${err}")
  endif()
endforeach()
file(WRITE "${WORK}/parts.txt" "file small.${EXTENSION}\nfile large.${EXTENSION}\n")
execute_process(COMMAND ${ffmpeg} -f concat -i parts.txt -c copy "clip.${EXTENSION}"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "joining the parts failed: ${err}")
endif()

set(problems "")
execute_process(COMMAND "${HOST}" decode "clip.${EXTENSION}"
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Frames decoded: 12\n")
  string(APPEND problems "without the limit (exit ${rc}):\n${out}${err}\n")
endif()
set(refusal "clip\\.${EXTENSION}: frames of 640x480 \\(307200 pixels\\) are beyond the limit of "
            "100000 pixels \\(--max-pixels\\), refused after ")
string(JOIN "" refusal ${refusal})
foreach(threads IN ITEMS 1 0)
  execute_process(COMMAND "${HOST}" decode "clip.${EXTENSION}" --max-pixels 100000
                          --threads ${threads} --output frames.y4m
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  set(after "8 frames")
  if(threads EQUAL 0)
    set(after "[1-8] frames?")
  endif()
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^zeltra-media-host: ${refusal}${after}\n$")
    string(APPEND problems "with --max-pixels 100000 --threads ${threads} (exit ${rc}):\n"
                           "${out}${err}\n")
  endif()
  if(EXISTS "${WORK}/frames.y4m")
    string(APPEND problems "--threads ${threads}: the frames of a refused stream were written\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
