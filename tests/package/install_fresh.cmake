# Installs the build tree into STAGING, then moves the installed tree to
# PREFIX: the consumers use files that never sat where they were installed,
# so any absolute path written at install time would break them. Then checks
# the layout: headers, versioned libraries with their links, package files.
#
#   cmake -DBUILD_DIR=... -DCONFIG=... -DSTAGING=... -DPREFIX=... -DLIBDIR=lib
#         -DINCLUDEDIR=include -DVERSION=1.0.0 -DSOVERSION=1 -DREADELF=readelf
#         -P install_fresh.cmake
file(REMOVE_RECURSE "${STAGING}" "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${STAGING}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()
file(RENAME "${STAGING}" "${PREFIX}")

set(problems "")
foreach(file IN ITEMS
    "${INCLUDEDIR}/zeltra/proc/PolicyDefault.h"
    "${INCLUDEDIR}/zeltra/proc/IPolicyEx.h"
    "${INCLUDEDIR}/zeltra/core/Property.h"
    "${INCLUDEDIR}/zeltra/core/RefCountImpl.h"
    "${INCLUDEDIR}/zeltra/conf/IFormatCodecVideo.h"
    "${LIBDIR}/cmake/ZeltraPolicy/ZeltraPolicyConfig.cmake"
    "${LIBDIR}/cmake/ZeltraPolicy/ZeltraPolicyConfigVersion.cmake"
    "${LIBDIR}/cmake/ZeltraPolicy/ZeltraPolicyTargets.cmake"
    "${LIBDIR}/pkgconfig/zeltra-policy.pc"
    "${LIBDIR}/pkgconfig/zeltra-host.pc")
  if(NOT EXISTS "${PREFIX}/${file}")
    list(APPEND problems "missing ${file}")
  endif()
endforeach()

# libX.so -> libX.so.SOVERSION -> libX.so.VERSION, which names itself by its
# SONAME libX.so.SOVERSION.
foreach(name IN ITEMS zeltra-policy zeltra-host)
  set(lib "${PREFIX}/${LIBDIR}/lib${name}.so")
  foreach(link_and_target IN ITEMS ".so|.so.${SOVERSION}" ".so.${SOVERSION}|.so.${VERSION}")
    string(REPLACE "|" ";" link_and_target "${link_and_target}")
    list(GET link_and_target 0 link)
    list(GET link_and_target 1 target)
    if(NOT IS_SYMLINK "${PREFIX}/${LIBDIR}/lib${name}${link}")
      list(APPEND problems "lib${name}${link} is not a symbolic link")
      continue()
    endif()
    file(READ_SYMLINK "${PREFIX}/${LIBDIR}/lib${name}${link}" points_to)
    if(NOT points_to STREQUAL "lib${name}${target}")
      list(APPEND problems "lib${name}${link} points to '${points_to}', not lib${name}${target}")
    endif()
  endforeach()
  execute_process(COMMAND "${READELF}" -d "${lib}.${VERSION}" OUTPUT_VARIABLE dynamic)
  if(NOT dynamic MATCHES "Library soname: \\[lib${name}\\.so\\.${SOVERSION}\\]")
    list(APPEND problems "lib${name}.so.${VERSION} lacks the SONAME lib${name}.so.${SOVERSION}")
  endif()
endforeach()

file(GLOB_RECURSE installed LIST_DIRECTORIES false "${PREFIX}/*")
foreach(file IN LISTS installed)
  file(STRINGS "${file}" text)
  string(FIND "${text}" "${STAGING}" at)
  if(NOT at EQUAL -1)
    list(APPEND problems "${file} holds the install-time path ${STAGING}")
  endif()
endforeach()

if(problems)
  string(JOIN "\n  " problems ${problems})
  message(FATAL_ERROR "The installed tree is incomplete or not relocatable:\n  ${problems}")
endif()
list(LENGTH installed count)
message(STATUS "installed ${count} files, moved to ${PREFIX}")
