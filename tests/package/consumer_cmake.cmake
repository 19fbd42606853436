# Configures the consumer project against PREFIX alone, builds it and runs
# the host program it makes.
#
#   cmake -DSOURCE=tests/consumer -DBINARY=... -DPREFIX=... -DGENERATOR=Ninja
#         -DCXX=c++ -P consumer_cmake.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command}\nfailed (${rc}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${BINARY}")
# The package registries could name some other ZeltraPolicy; only the prefix counts.
run("${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${PREFIX}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)

file(STRINGS "${BINARY}/CMakeCache.txt" found REGEX "^ZeltraPolicy_DIR:PATH=")
string(REGEX REPLACE "^ZeltraPolicy_DIR:PATH=" "" found "${found}")
file(REAL_PATH "${PREFIX}" real_prefix)
file(REAL_PATH "${found}" real_found)
string(FIND "${real_found}/" "${real_prefix}/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "ZeltraPolicy was found in '${found}', outside ${PREFIX}")
endif()

run("${CMAKE_COMMAND}" --build "${BINARY}")
run("${BINARY}/consumer_host")
if(NOT out STREQUAL "consumer ok\n")
  message(FATAL_ERROR "consumer_host printed:\n${out}")
endif()
message(STATUS "${out}")
