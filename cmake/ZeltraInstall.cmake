# Installs the headers, both libraries, the ZeltraPolicy CMake package and the
# pkg-config files. Every installed file locates the others relative to
# itself, so an installed tree works under any prefix and can be moved whole.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZELTRA_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZeltraPolicy")
set(ZELTRA_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# The policy library finds the host library beside itself.
set_target_properties(zeltra_policy PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS zeltra_host zeltra_policy
  EXPORT ZeltraPolicyTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Headers go below include/zeltra, so that their short directory names
# (proc, core, conf) cannot clash with other packages'.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/proc"
                  "${PROJECT_SOURCE_DIR}/host/include/core"
                  "${PROJECT_SOURCE_DIR}/host/include/conf"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/zeltra"
  FILES_MATCHING PATTERN "*.h")

install(EXPORT ZeltraPolicyTargets
  NAMESPACE Zeltra::
  DESTINATION "${ZELTRA_CMAKE_DIR}")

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
  DESTINATION "${ZELTRA_CMAKE_DIR}")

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
  install(FILES "${PROJECT_BINARY_DIR}/${package}.pc" DESTINATION "${ZELTRA_PKGCONFIG_DIR}")
endforeach()
