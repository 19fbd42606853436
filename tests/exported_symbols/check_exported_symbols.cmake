# Checks the dynamic symbol table of a shared library against its allow-list.
#
#   cmake -DNM=nm -DCXXFILT=c++filt -DLIBRARY=libx.so -DALLOW=x.allow
#         -DHEADERS=dir[|dir...] -P check_exported_symbols.cmake
#
# The allow-list holds lines "allow REGEX" (a CMake regular expression that a
# demangled symbol, without its version, may match) and "require SYMBOL" (a
# symbol that must be exported). Every exported symbol must match an allow
# line, and each Zeltra entity it names must also be declared in a header
# below HEADERS: a class with its export macro, a function or a constant by
# its name. So an internal helper that happens to fit a pattern still fails.
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()

# Demangled apart from nm: not every nm demangles a name with a version.
set(mangled "")
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
foreach(line IN LISTS lines)
  # "<address> <type> <name>[@[@]<version>]"
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^@]+)")
    list(APPEND mangled "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES mangled)
if(NOT mangled)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()
execute_process(COMMAND "${CXXFILT}" ${mangled}
  RESULT_VARIABLE rc OUTPUT_VARIABLE demangled ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CXXFILT} failed: ${err}")
endif()
string(REGEX MATCHALL "[^\n]+" symbols "${demangled}")
list(REMOVE_DUPLICATES symbols)
list(SORT symbols)

set(allowed "")
set(required "")
file(STRINGS "${ALLOW}" rules)
foreach(rule IN LISTS rules)
  if(rule MATCHES "^allow (.+)$")
    list(APPEND allowed "${CMAKE_MATCH_1}")
  elseif(rule MATCHES "^require (.+)$")
    list(APPEND required "${CMAKE_MATCH_1}")
  elseif(NOT rule MATCHES "^(#.*)?$")
    message(FATAL_ERROR "${ALLOW}: cannot read the line '${rule}'")
  endif()
endforeach()

set(headers "")
string(REPLACE "|" ";" header_dirs "${HEADERS}")
foreach(dir IN LISTS header_dirs)
  file(GLOB_RECURSE files "${dir}/*.h")
  foreach(file IN LISTS files)
    file(READ "${file}" text)
    string(APPEND headers "${text}\n")
  endforeach()
endforeach()

# Whether the Zeltra entity that `symbol` names is declared in the headers.
function(declared_in_headers symbol result)
  string(REGEX REPLACE "^(non-)?virtual thunk to " "" entity "${symbol}")
  set(${result} TRUE PARENT_SCOPE)
  if(NOT entity MATCHES "^(vtable for |VTT for |typeinfo for |typeinfo name for )?Zeltra::")
    return()
  endif()
  if(entity MATCHES "^(vtable|VTT|typeinfo|typeinfo name) for (.+)$")
    string(REGEX REPLACE "^.*::" "" class "${CMAKE_MATCH_2}")
    if(NOT headers MATCHES "class ZELTRA_[A-Z]+_API ${class}[^A-Za-z0-9_]")
      set(${result} FALSE PARENT_SCOPE)
    endif()
    return()
  endif()
  if(entity MATCHES "^([^(]*operator\\(\\))\\(" OR entity MATCHES "^([^(]*)\\(")
    set(name "${CMAKE_MATCH_1}")
    set(declaration_end "(")
  else()
    set(name "${entity}")
    set(declaration_end ";")
  endif()
  # The ABI tag of a function or variable returning a std::string is not
  # spelled in its declaration.
  string(REGEX REPLACE "\\[abi:[a-z0-9]+\\]$" "" name "${name}")
  string(FIND "${name}" "::" last_scope REVERSE)
  math(EXPR name_start "${last_scope} + 2")
  string(SUBSTRING "${name}" ${name_start} -1 name)
  string(FIND "${headers}" "${name}${declaration_end}" at)
  if(at EQUAL -1)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(problems "")
foreach(symbol IN LISTS symbols)
  set(matched FALSE)
  foreach(pattern IN LISTS allowed)
    if(symbol MATCHES "${pattern}")
      set(matched TRUE)
      break()
    endif()
  endforeach()
  if(NOT matched)
    list(APPEND problems "not on the allow-list: ${symbol}")
    continue()
  endif()
  declared_in_headers("${symbol}" declared)
  if(NOT declared)
    list(APPEND problems "not declared in a public header: ${symbol}")
  endif()
endforeach()
foreach(symbol IN LISTS required)
  list(FIND symbols "${symbol}" at)
  if(at EQUAL -1)
    list(APPEND problems "required but not exported: ${symbol}")
  endif()
endforeach()

get_filename_component(library_name "${LIBRARY}" NAME)
list(LENGTH symbols count)
if(problems)
  string(JOIN "\n  " problems ${problems})
  message(FATAL_ERROR "${library_name} exports ${count} symbols, with problems:\n  ${problems}\n"
                      "Hide what is internal, or extend ${ALLOW} for a deliberate export.")
endif()
message(STATUS "${library_name}: all ${count} exported symbols are its interface")
