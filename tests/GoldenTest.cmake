# zeltra_golden_test: runs a program end to end and compares what it prints
# with golden files kept under tests/golden/.
#
#   zeltra_golden_test(media_host.decode_h264
#     RUN   $<TARGET_FILE:zeltra-media-host> encode @WORK@/clip.mp4 --codec h264
#     CHECK $<TARGET_FILE:zeltra-media-host> decode @WORK@/clip.mp4
#     EXPECT_RC 0)
#
# The steps run in the order given, in a scratch directory of the test's own
# that starts empty (@WORK@ in an argument stands for its path):
#   RUN <command...>    preparation; must exit 0, its output is not compared
#   CHECK <command...>  the step under test (exactly one): its exit status must
#                       be EXPECT_RC (default 0), its standard output must match
#                       tests/golden/<name>.out and its standard error
#                       tests/golden/<name>.err; a missing file means "prints
#                       nothing there"
#   AFTER <command...>  a check afterwards (cmake -E compare_files, say); must
#                       exit 0
# STDIN <file> feeds the CHECK step's standard input from a file (@WORK@ works
# there too). GOLDEN <stem> names other golden files than the test's own.
# Arguments cannot hold a semicolon or an unpaired square bracket (CMake's
# lists split or join them), and the keywords above are reserved. The steps
# run with LC_ALL=C, so that messages of the system read the same everywhere.
# Input files that a test needs live in tests/data/; a RUN step copies them
# into @WORK@.
#
# Golden files are compared line by line. In them, {{WORK}} stands for the
# scratch directory and {{ANY}} for any text within a line (a time, a
# temporary name). Run ctest with ZELTRA_UPDATE_GOLDEN=1 in the environment to
# write what the programs print into the golden files (then review the diff);
# a golden line that still matches is kept as it is, placeholders and all.
set(ZELTRA_GOLDEN_RUNNER "${CMAKE_CURRENT_LIST_DIR}/RunGoldenTest.cmake")
set(ZELTRA_GOLDEN_DIR "${CMAKE_CURRENT_LIST_DIR}/golden")

function(zeltra_golden_test name)
  set(steps_script "")
  set(step 0)
  set(expect_rc 0)
  set(golden "${ZELTRA_GOLDEN_DIR}/${name}")
  set(stdin_file "")
  set(checks 0)
  set(mode "")
  foreach(arg IN LISTS ARGN)
    if(arg MATCHES "^(RUN|CHECK|AFTER)$")
      math(EXPR step "${step} + 1")
      string(APPEND steps_script "set(STEP_${step}_KIND ${arg})\nset(STEP_${step})\n")
      if(arg STREQUAL "CHECK")
        math(EXPR checks "${checks} + 1")
      endif()
      set(mode step)
    elseif(arg MATCHES "^(EXPECT_RC|GOLDEN|STDIN)$")
      set(mode "${arg}")
    elseif(mode STREQUAL "step")
      string(APPEND steps_script "list(APPEND STEP_${step} [==[${arg}]==])\n")
    elseif(mode STREQUAL "EXPECT_RC")
      set(expect_rc "${arg}")
      set(mode "")
    elseif(mode STREQUAL "GOLDEN")
      set(golden "${ZELTRA_GOLDEN_DIR}/${arg}")
      set(mode "")
    elseif(mode STREQUAL "STDIN")
      set(stdin_file "${arg}")
      set(mode "")
    else()
      message(FATAL_ERROR "zeltra_golden_test(${name}): unexpected '${arg}'")
    endif()
  endforeach()
  if(NOT checks EQUAL 1)
    message(FATAL_ERROR "zeltra_golden_test(${name}): needs exactly one CHECK step")
  endif()
  set(work "${CMAKE_CURRENT_BINARY_DIR}/golden-work/${name}")
  string(APPEND steps_script "set(STEPS ${step})\nset(WORK [==[${work}]==])\n"
                     "set(EXPECT_RC ${expect_rc})\nset(GOLDEN [==[${golden}]==])\n"
                     "set(STDIN_FILE [==[${stdin_file}]==])\n")
  set(steps_file "${CMAKE_CURRENT_BINARY_DIR}/golden-steps/${name}.cmake")
  file(GENERATE OUTPUT "${steps_file}" CONTENT "${steps_script}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DSTEPS_FILE=${steps_file} -P "${ZELTRA_GOLDEN_RUNNER}")
endfunction()
