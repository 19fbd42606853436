# The API reference: `cmake --build <build> --target docs` runs Doxygen over
# the public headers (include/proc, host/include) and the pages of docs/api,
# and writes HTML to <build>/docs/html (index.html). Any Doxygen warning (an
# undocumented public entity, a broken reference) fails the target.
find_package(Doxygen 1.9)
if(NOT DOXYGEN_FOUND)
  add_custom_target(docs
    COMMAND "${CMAKE_COMMAND}" -E echo "docs: Doxygen was not found; install it"
            "(Debian: apt-get install doxygen, or scripts/ensure-deps.sh docs) and configure again"
    COMMAND "${CMAKE_COMMAND}" -E false
    VERBATIM)
  return()
endif()

set(DOXYGEN_PROJECT_NAME "Zeltra Policy")
set(DOXYGEN_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/docs")
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE "${PROJECT_SOURCE_DIR}/docs/api/mainpage.md")
# Headers are named as a host includes them: <proc/PolicyDefault.h>.
set(DOXYGEN_FULL_PATH_NAMES YES)
set(DOXYGEN_STRIP_FROM_PATH "${PROJECT_SOURCE_DIR}")
set(DOXYGEN_STRIP_FROM_INC_PATH "${PROJECT_SOURCE_DIR}/include" "${PROJECT_SOURCE_DIR}/host/include")
set(DOXYGEN_FILE_PATTERNS *.h *.md *.dox)
# The first sentence of a comment is its summary.
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
set(DOXYGEN_DISTRIBUTE_GROUP_DOC YES)
set(DOXYGEN_HIDE_FRIEND_COMPOUNDS YES)
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
# The export macros vanish, as they do for the compiler of a host; the pages
# of Export.h and HostExport.h describe them.
set(DOXYGEN_PREDEFINED ZELTRA_POLICY_API= ZELTRA_HOST_API=)
set(DOXYGEN_EXCLUDE_SYMBOLS ZELTRA_POLICY_API ZELTRA_HOST_API)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_IF_DOC_ERROR YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_GENERATE_TREEVIEW YES)

doxygen_add_docs(docs
  "${PROJECT_SOURCE_DIR}/include/proc" "${PROJECT_SOURCE_DIR}/host/include"
  "${PROJECT_SOURCE_DIR}/docs/api"
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "Building the API reference with Doxygen")
