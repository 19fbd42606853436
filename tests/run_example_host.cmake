# Runs the example host and checks its exit status and output.
#
#   cmake -DHOST=... -DARGS="a|b" -DEXPECT_RC=0 -DEXPECT_OUTPUT=regex
#         [-DSETUP_FILE=path -DSETUP_CONTENT=text] [-DCHECK_FILE=path] -P run_example_host.cmake
#
# SETUP_FILE is written with SETUP_CONTENT before the run. CHECK_FILE must
# exist afterwards and, with CHECK_CONTENT, still hold exactly that text.
string(REPLACE "|" ";" ARGS "${ARGS}")
if(DEFINED SETUP_FILE)
  file(WRITE "${SETUP_FILE}" "${SETUP_CONTENT}")
endif()
execute_process(COMMAND "${HOST}" ${ARGS}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL EXPECT_RC)
  message(FATAL_ERROR "exit status ${rc}, expected ${EXPECT_RC}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}'\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED CHECK_FILE)
  if(NOT EXISTS "${CHECK_FILE}")
    message(FATAL_ERROR "${CHECK_FILE} is missing")
  endif()
  if(DEFINED CHECK_CONTENT)
    file(READ "${CHECK_FILE}" content)
    if(NOT content STREQUAL CHECK_CONTENT)
      message(FATAL_ERROR "${CHECK_FILE} changed: '${content}'")
    endif()
  endif()
endif()
message(STATUS "ok:\n${out}${err}")
