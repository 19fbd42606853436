# zeltra_version: an interface target whose include directory holds
# ZeltraPolicyVersion.h, the project's version as project() declares it.
# The header belongs to the build, not to the installed package.
configure_file("${CMAKE_CURRENT_LIST_DIR}/ZeltraPolicyVersion.h.in"
               "${PROJECT_BINARY_DIR}/generated/ZeltraPolicyVersion.h" @ONLY)
add_library(zeltra_version INTERFACE)
target_include_directories(zeltra_version INTERFACE
  "$<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>")
