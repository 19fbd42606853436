# Installs the headers, both libraries, the ZeltraPolicy CMake package, the
# pkg-config files and the programs that zeltra_program() declared. Every
# installed file locates the others relative to itself, so an installed tree
# works under any prefix and can be moved whole.
#
# Each file belongs to one of three components, which ZeltraPackaging.cmake
# makes the Debian packages:
#   runtime       the shared libraries with their SONAME links
#   development   headers, the unversioned .so links, CMake and pkg-config files
#   tools         the programs and their manual pages
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZELTRA_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZeltraPolicy")
# The licence's SPDX identifier, for the metadata formats that name one.
set(ZELTRA_POLICY_LICENSE Apache-2.0)
set(ZELTRA_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# The policy library finds the host library beside itself.
set_target_properties(zeltra_policy PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS zeltra_host zeltra_policy
  EXPORT ZeltraPolicyTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

# Headers go below include/zeltra, so that their short directory names
# (proc, core, conf) cannot clash with other packages'.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/proc"
                  "${PROJECT_SOURCE_DIR}/host/include/core"
                  "${PROJECT_SOURCE_DIR}/host/include/conf"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/zeltra"
  COMPONENT development
  FILES_MATCHING PATTERN "*.h")

install(EXPORT ZeltraPolicyTargets
  NAMESPACE Zeltra::
  DESTINATION "${ZELTRA_CMAKE_DIR}"
  COMPONENT development)

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/ZeltraPolicyConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/ZeltraPolicyConfig.cmake"
  INSTALL_DESTINATION "${ZELTRA_CMAKE_DIR}")
# A new major version is a new SONAME: only the same major is compatible.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/ZeltraPolicyConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/ZeltraPolicyConfig.cmake"
  "${PROJECT_BINARY_DIR}/ZeltraPolicyConfigVersion.cmake"
  DESTINATION "${ZELTRA_CMAKE_DIR}"
  COMPONENT development)

# pkg-config files. Their prefix is the way up from their own directory
# (${pcfiledir}), unless the install directories were given as absolute paths.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZELTRA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up_from_pkgconfig_dir "/prefix/${ZELTRA_PKGCONFIG_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" up_from_pkgconfig_dir "${up_from_pkgconfig_dir}")
  set(ZELTRA_PC_PREFIX "\${pcfiledir}/${up_from_pkgconfig_dir}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ZELTRA_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ZELTRA_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
foreach(package IN ITEMS zeltra-host zeltra-policy)
  configure_file("${PROJECT_SOURCE_DIR}/cmake/${package}.pc.in"
                 "${PROJECT_BINARY_DIR}/${package}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/${package}.pc" DESTINATION "${ZELTRA_PKGCONFIG_DIR}"
          COMPONENT development)
endforeach()

# The programs find the libraries by the way from the bin directory to the
# library directory, unless the install directories were given as absolute
# paths.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZELTRA_PROGRAM_RPATH "${CMAKE_INSTALL_LIBDIR}")
elseif(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  set(ZELTRA_PROGRAM_RPATH "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CMAKE_INSTALL_LIBDIR}")
  set(ZELTRA_PROGRAM_RPATH "$ORIGIN/${bin_to_lib}")
endif()
get_property(programs GLOBAL PROPERTY ZELTRA_PROGRAMS)
foreach(program IN LISTS programs)
  set_target_properties("${program}" PROPERTIES INSTALL_RPATH "${ZELTRA_PROGRAM_RPATH}")
  install(TARGETS "${program}" RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
  get_target_property(pages "${program}" ZELTRA_MAN_PAGES)
  foreach(page IN LISTS pages)
    string(REGEX MATCH "\\.([1-9])\\.gz$" suffix "${page}")
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${CMAKE_MATCH_1}"
            COMPONENT tools)
  endforeach()
endforeach()
