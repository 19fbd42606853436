# The picture hashes of an HEVC clip that libx265 makes with hash=1 (an MD5
# of every picture), checked by the media host's decode; at 640x480, frames
# large enough to be hashed on threads of their own while the next decode:
#   - the clip as made: every frame checked, every one matches;
#   - FFmpeg's decoder (the reference) made to garble its frames from frame 5
#     on: frames 0 to 4 match, frame 5 is the first reported as damage (in
#     text and JSON), the frames are still delivered (exit 0), and --strict
#     fails (exit 1);
#   - --verify hashes,start: the hashes checked, and no start check with
#     the reference decoder serving;
#   - --verify none: nothing checked, nothing reported;
#   - the clip with 40 bytes of one picture's slice data inverted
#     (media_test_files flip): reported as damage, no switch, exit 0; exit 1
#     under --strict.
#
#   cmake -DFFMPEG=ffmpeg -DHOST=zeltra-media-host -DFILES=media_test_files -DWORK=dir -P this
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(problems "")

# host(EXPECTED_EXIT ARGS...): runs the host's decode in WORK; its standard
# output in `out`, its standard error in `err`.
function(host expected)
  execute_process(COMMAND "${HOST}" decode ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  string(REPLACE ";" " " command "${ARGN}")
  if(NOT rc EQUAL expected)
    set(problems "${problems}decode ${command}: exit ${rc}, not ${expected}\n${stdout}${stderr}\n"
        PARENT_SCOPE)
  endif()
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
  set(command "${command}" PARENT_SCOPE)
endfunction()

# expect(TEXT REGEX [NOT]): TEXT matches REGEX, or with NOT does not.
function(expect text regex)
  set(matched OFF)
  if(text MATCHES "${regex}")
    set(matched ON)
  endif()
  if((ARGV2 STREQUAL "NOT" AND matched) OR (NOT ARGV2 STREQUAL "NOT" AND NOT matched))
    set(problems "${problems}decode ${command}: expected ${ARGV2} to match '${regex}':\n${text}\n"
        PARENT_SCOPE)
  endif()
endfunction()

execute_process(
  COMMAND "${FFMPEG}" -nostdin -hide_banner -loglevel error -y -f lavfi
          -i "testsrc2=size=640x480:rate=25" -frames:v 50 -c:v libx265
          -x265-params "hash=1:log-level=error" clip.hevc
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the ffmpeg program could not make the clip")
endif()

host(0 clip.hevc)
expect("${out}" "Picture hashes: 50 frames checked \\(MD5\\), every one matches\n")

set(garble --inject-failure=decoder.ffmpeg@frame=5:garble)
host(0 clip.hevc ${garble})
expect("${out}" "Picture hashes: 50 frames checked \\(MD5\\), 45 do not match\n  Damage: frame 5 does not match its picture hash\n  Damage: frame 6 ")
expect("${out}" "Frames decoded: 50\n")
expect("${out}" "Switch at" NOT)
host(0 --json clip.hevc ${garble})
expect("${out}" "\"picture_hashes\": {[^}]*\"checked\": 50,[^}]*\"mismatched\": 45,[^}]*\"mismatched_frames\": \\[[ \n]*5,")
host(1 clip.hevc ${garble} --strict)
expect("${err}" "clip.hevc: damaged: 45 frames do not match their picture hashes, the first at frame 5 \\(--strict\\)")

# The reference decoder serving has nothing to be compared with.
host(0 clip.hevc --verify hashes,start)
expect("${out}" "Picture hashes: 50 frames checked \\(MD5\\), every one matches\n  Start check: nothing compared: decoder.ffmpeg, the reference, decoded every frame\n")
host(0 --json clip.hevc --verify start)
expect("${out}" "\"start_check\": {[^}]*\"reference\": \"decoder.ffmpeg\",[^}]*\"checked\": 0,[^}]*\"differing_frame\": null")
expect("${out}" "\"picture_hashes\"" NOT)

host(0 clip.hevc ${garble} --verify none)
expect("${out}" "Picture hashes" NOT)
expect("${out}" "Frames decoded: 50\n")

execute_process(COMMAND "${FILES}" flip clip.hevc flipped.hevc 40 WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "media_test_files flip failed")
endif()
host(0 flipped.hevc)
expect("${out}" "Picture hashes: [0-9]+ frames checked \\(MD5\\), [1-9][0-9]* do not match\n  Damage: frame [0-9]+ does not match its picture hash\n")
expect("${out}" "Switch at" NOT)
expect("${out}" "Attempt 2" NOT)
host(1 flipped.hevc --strict)
expect("${err}" "flipped.hevc: damaged: ")

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}")
endif()
