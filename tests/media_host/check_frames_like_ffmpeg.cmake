# Makes a clip with the ffmpeg program, then decodes it with the media host
# into a .framemd5 and a .y4m file and compares both, byte for byte, with
# what the ffmpeg program writes for the same clip:
#   ffmpeg -i CLIP -map 0:v:0 -f framemd5 OUT          (checksums, timestamps)
#   ffmpeg -i CLIP -map 0:v:0 -fps_mode passthrough -f yuv4mpegpipe OUT
#                                                      (every decoded frame)
# The Y4M file holds every decoded frame, where the program would drop and
# repeat frames for a constant rate unless told to pass them through.
#
#   cmake -DFFMPEG=ffmpeg -DHOST=zeltra-media-host -DWORK=dir -DCLIP=clip.mp4
#         -DRATE=25 -DFRAMES=15 "-DENCODE=-c:v;libx264;-bf;2" [-DHOST_OPTION=OPTION]
#         -P this
#
# The clip is FFmpeg's moving test pattern, RATE frames a second, FRAMES
# frames of 320x240, encoded with the ffmpeg options ENCODE. HOST_OPTION, one
# more option of the host's decode, is left out when empty or "-". With
# -DPIPE=ON the host reads the clip from standard input. -DOUTPUTS=framemd5
# leaves the Y4M file out, for codecs that decode to RGB, which Y4M cannot
# hold. With -DREMUX=OPTIONS, those ffmpeg options turn the clip into CLIP
# again (a display matrix, which only a remux sets); -DFFMPEG_INPUT_OPTION
# is one more option of the program's, before its input. -DAUDIO_FIRST=SECONDS
# gives the clip an MP2 audio stream that starts that long before the video
# (made as MPEG-TS, then copied into CLIP). The frames the host reports
# decoded must be as many as ffprobe's -count_frames reads. With
# -DORDER=CODEC;NAME... and -DFILES=media_test_files, the host runs with a
# settings file that puts those implementations first; HOST_OPTION may then
# be a list of options. With -DEXPECT=REGEX the host's report must match it.
# -DHOST_EXPECT=REGEX is the failure it was made to have, which its report
# must show; -DHOST_WATCHDOG=MS is its --watchdog.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs a command in WORK, with standard input from INPUT_FILE when that is
# set; fails the test naming it when it does not exit 0.
function(run what)
  set(input "")
  if(DEFINED INPUT_FILE)
    set(input INPUT_FILE "${INPUT_FILE}")
  endif()
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" ${input}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${what} failed (${rc}): ${command}\n${out}${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(host_options "")
if(DEFINED HOST_OPTION AND NOT HOST_OPTION STREQUAL "-")
  set(host_options "${HOST_OPTION}")
endif()
set(injected_pattern "")
if(host_options MATCHES "@frame=([0-9]+)$")
  set(injected_pattern "injected failure at frame ${CMAKE_MATCH_1}")
endif()
if(DEFINED HOST_EXPECT)
  set(injected_pattern "${HOST_EXPECT}")
endif()
if(DEFINED HOST_WATCHDOG)
  list(APPEND host_options --watchdog "${HOST_WATCHDOG}")
endif()
if(DEFINED ORDER)
  run("the settings file" "${FILES}" order order.settings ${ORDER})
  list(APPEND host_options --settings order.settings)
endif()
set(ffmpeg "${FFMPEG}" -nostdin -hide_banner -loglevel error -y)
if(DEFINED AUDIO_FIRST)
  run("making the clip" ${ffmpeg} -f lavfi -i "sine=sample_rate=48000:duration=4"
      -itsoffset ${AUDIO_FIRST} -f lavfi -i "testsrc2=size=320x240:rate=${RATE}"
      -map 1:v -map 0:a -frames:v ${FRAMES} ${ENCODE} -c:a mp2 audio-first.ts)
  run("copying the clip" ${ffmpeg} -i audio-first.ts -map 0 -c copy "${CLIP}")
else()
  run("making the clip" ${ffmpeg} -f lavfi -i "testsrc2=size=320x240:rate=${RATE}"
      -frames:v ${FRAMES} ${ENCODE} "${CLIP}")
endif()
if(DEFINED REMUX)
  file(RENAME "${WORK}/${CLIP}" "${WORK}/made.${CLIP}")
  run("remuxing the clip" ${ffmpeg} -i "made.${CLIP}" ${REMUX} "${CLIP}")
endif()
set(ffmpeg_input_options "")
if(DEFINED FFMPEG_INPUT_OPTION)
  set(ffmpeg_input_options "${FFMPEG_INPUT_OPTION}")
endif()

# For more than 8 bits, yuv4mpegpipe wants -strict -1.
set(muxers "framemd5|-f|framemd5" "y4m|-fps_mode|passthrough|-strict|-1|-f|yuv4mpegpipe")
if(NOT DEFINED OUTPUTS)
  set(OUTPUTS framemd5 y4m)
endif()
string(REGEX REPLACE "ffmpeg$" "ffprobe" ffprobe "${FFMPEG}")
run("ffprobe" "${ffprobe}" -v error -select_streams v:0 -count_frames
    -show_entries stream=nb_read_frames -of default=noprint_wrappers=1:nokey=1 "${CLIP}")
# A transport stream's video stream is listed twice, in its program and alone.
string(REGEX MATCH "^[0-9]+" probed_frames "${last_output}")
set(problems "")
foreach(muxer IN LISTS muxers)
  string(REPLACE "|" ";" muxer "${muxer}")
  list(POP_FRONT muxer extension)
  if(NOT extension IN_LIST OUTPUTS)
    continue()
  endif()
  run("ffmpeg's ${extension}" ${ffmpeg} ${ffmpeg_input_options} -i "${CLIP}" -map 0:v:0
      ${muxer} "ffmpeg.${extension}")
  if(PIPE)
    set(INPUT_FILE "${WORK}/${CLIP}")
    run("the host's ${extension}" "${HOST}" decode - ${host_options} --output "host.${extension}")
    unset(INPUT_FILE)
  else()
    run("the host's ${extension}" "${HOST}" decode "${CLIP}" ${host_options}
        --output "host.${extension}")
  endif()
  if(NOT last_output MATCHES "Frames decoded: ${probed_frames}\n")
    string(APPEND problems "The host's ${extension} run did not report the ${probed_frames} "
                           "frames that ffprobe counts:\n${last_output}")
  endif()
  # An injected failure must have happened, or the comparison proves nothing.
  if(NOT injected_pattern STREQUAL "" AND NOT last_output MATCHES "${injected_pattern}")
    string(APPEND problems "The host's ${extension} run shows no injected failure:\n${last_output}")
  endif()
  if(host_options MATCHES "@frame=([0-9]+):garble")
    set(garbled "${CMAKE_MATCH_1}")
    if(NOT last_output MATCHES "Switch at frame ${garbled}: ")
      string(APPEND problems "The host's ${extension} run shows no switch at the garble:\n"
                             "${last_output}")
    endif()
  endif()
  if(DEFINED EXPECT AND NOT last_output MATCHES "${EXPECT}")
    string(APPEND problems "The host's ${extension} run does not say '${EXPECT}':\n"
                           "${last_output}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "ffmpeg.${extension}"
                          "host.${extension}"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    if(extension STREQUAL "framemd5")
      file(READ "${WORK}/ffmpeg.framemd5" want)
      file(READ "${WORK}/host.framemd5" got)
      string(APPEND problems "The framemd5 files differ. ffmpeg's:\n${want}The host's:\n${got}")
    else()
      file(SIZE "${WORK}/ffmpeg.y4m" want_size)
      file(SIZE "${WORK}/host.y4m" got_size)
      file(STRINGS "${WORK}/ffmpeg.y4m" want LIMIT_COUNT 1)
      file(STRINGS "${WORK}/host.y4m" got LIMIT_COUNT 1)
      string(APPEND problems "The Y4M files differ. ffmpeg's: ${want_size} bytes, ${want}\n"
                             "The host's: ${got_size} bytes, ${got}\n")
    endif()
  endif()
endforeach()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${CLIP}:\n${problems}")
endif()
