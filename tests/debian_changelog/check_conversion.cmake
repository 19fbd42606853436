# Converts CHANGELOG with the packages' converter and compares the result
# with EXPECTED byte for byte.
#
#   cmake -DCONVERTER=cmake/DebianChangelog.cmake -DCHANGELOG=... -DEXPECTED=...
#         -DOUTPUT=... -P check_conversion.cmake
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${CHANGELOG}" -DPACKAGE=fixture -DVERSION=2.1.0
          "-DMAINTAINER=Maint Ainer <maint@example.org>" "-DOUTPUT=${OUTPUT}" -P "${CONVERTER}"
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the conversion failed (${rc}):\n${err}")
endif()
file(READ "${OUTPUT}" converted)
file(READ "${EXPECTED}" expected)
if(NOT converted STREQUAL expected)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}:\n${converted}")
endif()
