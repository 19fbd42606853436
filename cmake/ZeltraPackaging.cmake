# The Debian packages, made by `cpack -G DEB` in the build directory, one
# per install component of ZeltraInstall.cmake:
#
#   libzeltra-policy1      runtime       the two shared libraries
#   libzeltra-policy-dev   development   what a host builds against
#   zeltra-policy-tools    tools         the programs (only when there are any)
#
# Configure with -DCMAKE_INSTALL_PREFIX=/usr for Debian's layout: GNUInstallDirs
# then puts the libraries into the multiarch directory. Each package carries
# the machine-readable copyright file and the changelog, converted from
# CHANGELOG.md, in its own documentation directory.
set(ZELTRA_POLICY_MAINTAINER "Zeltra Policy developers <zeltra-policy@example.org>"
    CACHE STRING "Maintainer of the Debian packages, as 'Name <address>'")

set(ZELTRA_PACKAGE_runtime "libzeltra-policy${PROJECT_VERSION_MAJOR}")
set(ZELTRA_PACKAGE_development "libzeltra-policy-dev")
set(ZELTRA_PACKAGE_tools "zeltra-policy-tools")

set(ZELTRA_PACKAGE_COMPONENTS runtime development)
get_property(programs GLOBAL PROPERTY ZELTRA_PROGRAMS)
if(programs)
  list(APPEND ZELTRA_PACKAGE_COMPONENTS tools)
endif()

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "Debian packages: the prefix is ${CMAKE_INSTALL_PREFIX}; "
                 "configure with -DCMAKE_INSTALL_PREFIX=/usr for Debian's layout")
endif()

# The changelog, in Debian's form and compressed as Debian wants it.
set(changelog_dir "${PROJECT_BINARY_DIR}/debian")
add_custom_command(
  OUTPUT "${changelog_dir}/changelog" "${changelog_dir}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md"
          -DPACKAGE=zeltra-policy "-DVERSION=${PROJECT_VERSION}"
          "-DMAINTAINER=${ZELTRA_POLICY_MAINTAINER}" "-DOUTPUT=${changelog_dir}/changelog"
          -P "${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake"
  COMMAND "${CMAKE_COMMAND}" "-DINPUT=${changelog_dir}/changelog"
          "-DOUTPUT=${changelog_dir}/changelog.gz" -P "${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake"
          "${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake"
  COMMENT "Converting CHANGELOG.md into the packages' changelog"
  VERBATIM)
add_custom_target(zeltra_changelog ALL DEPENDS "${changelog_dir}/changelog.gz")

# These files belong to the packages alone: EXCLUDE_FROM_ALL keeps them out
# of a plain `cmake --install`, while CPack, which installs one component at a
# time, still gets them.
foreach(component IN LISTS ZELTRA_PACKAGE_COMPONENTS)
  set(package "${ZELTRA_PACKAGE_${component}}")
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/debian/copyright" "${changelog_dir}/changelog.gz"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}"
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  # Lintian's findings that a package explains rather than mends.
  set(overrides "${PROJECT_SOURCE_DIR}/cmake/debian/${package}.lintian-overrides")
  if(EXISTS "${overrides}")
    install(FILES "${overrides}" RENAME "${package}"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

# What every package shares.
set(CPACK_PACKAGE_NAME zeltra-policy)
set(CPACK_PACKAGE_VENDOR "The Zeltra Policy developers")
set(CPACK_PACKAGE_CONTACT "${ZELTRA_POLICY_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Each package's description starts with a synopsis of its own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${ZELTRA_PACKAGE_COMPONENTS})
set(CPACK_COMPONENTS_GROUPING IGNORE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime package tells dpkg-shlibdeps which package and version a
# program linked against the libraries needs.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "${ZELTRA_PACKAGE_runtime}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_MULTIARCH same)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# dpkg runs ldconfig when the libraries come and go.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/triggers")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "implementation-selection policies for media hosts
A media-processing host usually has several interchangeable implementations
for one codec: software ones, vendor hardware and software ones, CUDA and
NVENC. This library decides, per codec id, in which order the candidates are
tried, which are disabled or restricted, which single one is used exclusively
and which H.264 encoders cannot serve a multi-pass request. A policy's custom
orders and disabled names can be saved to and restored from the host's
property-tree streams.
.
This package holds the shared libraries: libzeltra-policy and the stand-in
host library libzeltra-host that it is built against.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "${ZELTRA_PACKAGE_development}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_MULTIARCH same)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "${ZELTRA_PACKAGE_runtime} (= ${PROJECT_VERSION}), libboost-dev (>= ${ZELTRA_BOOST_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "implementation-selection policies for media hosts - development files
A media-processing host usually has several interchangeable implementations
for one codec. The Zeltra policy library decides, per codec id, in which order
the candidates are tried and which are switched off.
.
This package holds what a host is built against: the C++17 headers, the
unversioned library links, the CMake package ZeltraPolicy (target
Zeltra::Policy) and the pkg-config files zeltra-policy and zeltra-host.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "${ZELTRA_PACKAGE_tools}")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# dpkg-shlibdeps finds the programs' libraries in the runtime package's
# staging tree, which CPack fills beside the tools package's own (it runs
# dpkg-shlibdeps in the latter). It computes the dependencies on the other
# libraries; the one on the runtime package names its exact version, since
# the programs are built with the libraries.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "../runtime/${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${ZELTRA_PACKAGE_runtime} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "implementation-selection policies for media hosts - programs
A media-processing host usually has several interchangeable implementations
for one codec. The Zeltra policy library decides, per codec id, in which order
the candidates are tried and which are switched off.
.
This package holds the programs: zeltra-policy reads, changes, exports and
imports a host's policy settings files and explains which implementation a
host would try; zeltra-media-host decodes and encodes video on FFmpeg's
libraries, trying the implementations in the policy's order.")

include(CPack)
