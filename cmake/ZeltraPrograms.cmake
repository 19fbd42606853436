# zeltra_program(<target> [MAN_PAGES <page>...])
#
# Declares the executable <target> one of the programs that this project
# ships, and the files of <page>... its manual pages. The program can then
# include ZeltraPolicyVersion.h, whose ZELTRA_POLICY_VERSION it prints for
# --version. The install rules (ZeltraInstall.cmake) put the program into the
# bin directory and its pages, compressed, below share/man; both go into the
# tools component, which is the zeltra-policy-tools package.
#
# A page is named after its section, as in zeltra-policy.1. It may be a file
# of the source tree (a relative path is taken from the current source
# directory) or the output of a custom command of the calling directory.
#
#   add_executable(zeltra-policy main.cpp)
#   zeltra_program(zeltra-policy MAN_PAGES zeltra-policy.1)
function(zeltra_program target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "MAN_PAGES")
  if(ARG_UNPARSED_ARGUMENTS OR NOT TARGET "${target}")
    message(FATAL_ERROR "usage: zeltra_program(<executable target> [MAN_PAGES <page>...])")
  endif()
  target_link_libraries("${target}" PRIVATE zeltra_version)

  set(compressed_pages "")
  foreach(page IN LISTS ARG_MAN_PAGES)
    cmake_path(ABSOLUTE_PATH page BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    cmake_path(GET page FILENAME name)
    if(NOT name MATCHES "\\.[1-9]$")
      message(FATAL_ERROR "zeltra_program(${target}): the manual page ${page} "
                          "is not named after its section (as in ${target}.1)")
    endif()
    # gzip -n leaves out the name and time stamp: the same page gives the
    # same bytes on every build.
    set(compressed "${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz")
    add_custom_command(OUTPUT "${compressed}"
      COMMAND "${CMAKE_COMMAND}" "-DINPUT=${page}" "-DOUTPUT=${compressed}"
              -P "${ZeltraPolicy_SOURCE_DIR}/cmake/GzipFile.cmake"
      DEPENDS "${page}" "${ZeltraPolicy_SOURCE_DIR}/cmake/GzipFile.cmake"
      COMMENT "Compressing the manual page ${name}"
      VERBATIM)
    list(APPEND compressed_pages "${compressed}")
  endforeach()
  if(compressed_pages)
    add_custom_target("${target}_man_pages" ALL DEPENDS ${compressed_pages})
  endif()

  set_property(TARGET "${target}" PROPERTY ZELTRA_MAN_PAGES "${compressed_pages}")
  set_property(GLOBAL APPEND PROPERTY ZELTRA_PROGRAMS "${target}")
endfunction()
