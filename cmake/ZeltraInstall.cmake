# Installs the headers, both libraries and the ZeltraPolicy CMake package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZELTRA_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZeltraPolicy")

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
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/zeltra")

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
