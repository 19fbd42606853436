# zeltra_warnings: the warning flags every target of this project builds with.
add_library(zeltra_warnings INTERFACE)
target_compile_options(zeltra_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<AND:$<BOOL:${ZELTRA_POLICY_WERROR}>,$<CXX_COMPILER_ID:GNU,Clang>>:-Werror>)
