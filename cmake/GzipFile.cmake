# Writes OUTPUT: INPUT compressed as Debian wants documentation, with
# gzip -9n (the best compression, no name or time stamp, so that the same
# input always gives the same bytes).
#
#   cmake -DINPUT=page.1 -DOUTPUT=page.1.gz -P GzipFile.cmake
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND "${GZIP}" -9nc "${INPUT}"
  OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "gzip ${INPUT} failed (${rc}): ${err}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
