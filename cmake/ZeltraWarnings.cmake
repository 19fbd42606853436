# zeltra_warnings: the warning flags every target of this project builds with.
add_library(zeltra_warnings INTERFACE)
target_compile_options(zeltra_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<AND:$<BOOL:${ZELTRA_POLICY_WERROR}>,$<CXX_COMPILER_ID:GNU,Clang>>:-Werror>)

# zeltra_load_time_warnings: for the sources of the shipped libraries (src/
# and host/src/), whose loading and unloading is to run none of their code.
# Under clang, an object of namespace or class scope that needs a constructor
# or destructor run (-Wglobal-constructors), and a static object of any scope
# whose destructor would run at exit (-Wexit-time-destructors), are errors.
# Not for the tests, tools and benchmarks: the test framework's macros make
# such objects. tests/load_time_work/ shows the errors on small fixtures.
add_library(zeltra_load_time_warnings INTERFACE)
target_compile_options(zeltra_load_time_warnings INTERFACE
  $<$<CXX_COMPILER_ID:Clang,AppleClang>:-Werror=global-constructors -Werror=exit-time-destructors>)
