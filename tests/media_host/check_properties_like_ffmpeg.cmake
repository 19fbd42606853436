# Makes a clip with the ffmpeg program, transcodes it with the media host
# and with the program, and compares what ffprobe says the two outputs'
# video streams mean: size, sample and display aspect ratio, pixel format,
# colour range, space, transfer and primaries, chroma location, field order
# and the stream's side data (display matrix, mastering display, ...).
#
#   cmake -DFFMPEG=ffmpeg -DHOST=zeltra-media-host -DWORK=dir -DSIZE=720x576
#         "-DMAKE=-c:v;mpeg2video;-aspect;16:9" -DCLIP=clip.mpg [-DREMUX=OPTIONS]
#         -DCODEC=h264 "-DENCODER=-c:v;libx264" -DOUTPUT=out.mkv
#         [-DHOST_OPTION=OPTION] [-DFFMPEG_OPTION=OPTION] -DEXPECT=REGEX -P this
#
# The clip is SIZE frames of FFmpeg's moving test pattern encoded with the
# ffmpeg options MAKE into CLIP; with REMUX, those ffmpeg options turn it
# into CLIP again (a display matrix, which only a remux sets). The host runs
# `transcode CLIP OUTPUT --codec CODEC HOST_OPTION`, the program
# `ffmpeg FFMPEG_OPTION -i CLIP ENCODER OUTPUT`. ffprobe's view of the
# program's output must match EXPECT, so that the comparison is of a
# property that the program keeps.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${what} failed (${rc}): ${command}\n${out}${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(optional variable)
  set(values "")
  if(DEFINED ${variable} AND NOT ${variable} STREQUAL "-")
    set(values "${${variable}}")
  endif()
  set(${variable}_list "${values}" PARENT_SCOPE)
endfunction()
optional(REMUX)
optional(HOST_OPTION)
optional(FFMPEG_OPTION)

set(ffmpeg "${FFMPEG}" -nostdin -hide_banner -loglevel error -y)
run("making the clip" ${ffmpeg} -f lavfi -i "testsrc2=size=${SIZE}:rate=25" -frames:v 10 ${MAKE}
    "${CLIP}")
if(REMUX_list)
  file(RENAME "${WORK}/${CLIP}" "${WORK}/made.${CLIP}")
  run("remuxing the clip" ${ffmpeg} -i "made.${CLIP}" ${REMUX_list} "${CLIP}")
endif()
run("the host's transcode" "${HOST}" transcode "${CLIP}" "host.${OUTPUT}" --codec "${CODEC}"
    ${HOST_OPTION_list})
run("ffmpeg's transcode" ${ffmpeg} ${FFMPEG_OPTION_list} -i "${CLIP}" ${ENCODER}
    "ffmpeg.${OUTPUT}")

string(REGEX REPLACE "ffmpeg$" "ffprobe" ffprobe "${FFMPEG}")
set(entries "stream=width,height,sample_aspect_ratio,display_aspect_ratio,pix_fmt,color_range,\
color_space,color_transfer,color_primaries,chroma_location,field_order:stream_side_data")
foreach(side IN ITEMS ffmpeg host)
  run("ffprobe of ${side}.${OUTPUT}" "${ffprobe}" -v error -select_streams v:0
      -show_entries "${entries}" -of flat "${side}.${OUTPUT}")
  set(${side} "${last_output}")
endforeach()
if(NOT ffmpeg MATCHES "${EXPECT}")
  message(FATAL_ERROR "ffmpeg's output does not match '${EXPECT}', the comparison would prove "
                      "nothing:\n${ffmpeg}")
endif()
if(NOT host STREQUAL ffmpeg)
  message(FATAL_ERROR "${CLIP} transcoded to ${OUTPUT}: the streams differ. ffmpeg's:\n${ffmpeg}"
                      "The host's:\n${host}")
endif()
