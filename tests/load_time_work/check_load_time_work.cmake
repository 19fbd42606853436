# Checks that loading and unloading a shared library runs none of its code:
# no function registered to run at exit (the destructor of a static object,
# an atexit handler) and no initialiser or finaliser that does anything.
#
#   cmake -DNM=nm -DREADELF=readelf -DOBJDUMP=objdump -DLIBRARY=libx.so
#         -P check_load_time_work.cmake
#
# (GNU binutils or their LLVM counterparts.) A compiler may leave an
# initialiser function in every unit, which does nothing when the unit needs
# no dynamic initialisation. So the check reads the library's initialiser and
# finaliser arrays and disassembles every function they name: a function of
# the C runtime's start-up files (frame_dummy, __do_global_dtors_aux) or one
# made only of returns and no-operations passes; anything else is work done
# at load or unload time.
#
# Beside it, clang compiles the libraries' sources with -Wglobal-constructors
# and -Wexit-time-destructors as errors (cmake/ZeltraWarnings.cmake). That
# catches a namespace-scope std::string, a computed global or a static with
# a destructor in our own sources, with its line, whatever the build type
# and whether or not the optimiser folds it away (clang -O2 folds
# `int g = Twice(21);`, both compilers fold `double g = std::sqrt(2.0);`:
# this check passes them, the warning does not). It sees nothing in system
# headers, nor anything g++ alone makes of a source.
#
# This check sees what the shipped, g++-built library really runs: globals
# from the standard library's or Boost's headers (<iostream>'s initialiser
# object before GCC 13, Boost.Container's piecewise_construct in a Debug
# build; the system_header fixtures), and exit handlers registered by hand
# (std::atexit). But it sees one build type only, names a function rather
# than a line, and runs on the policy library alone: the host's interface
# declares its constants as std::string objects, which run at load by design.
# Neither check minds a function-local static that needs no destructor: it is
# computed on first use, not at load.
cmake_minimum_required(VERSION 3.25)

foreach(tool NM READELF OBJDUMP LIBRARY)
  if(NOT ${tool})
    message(FATAL_ERROR "check_load_time_work: ${tool} is not set")
  endif()
endforeach()
get_filename_component(library_name "${LIBRARY}" NAME)

function(run_tool output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "'${command}' failed: ${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

set(problems "")

# 1. Registering anything to run at exit takes one of these functions.
set(exit_registration __cxa_atexit atexit on_exit __cxa_thread_atexit __cxa_thread_atexit_impl)
run_tool(undefined "${NM}" -D --undefined-only "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" lines "${undefined}")
foreach(line IN LISTS lines)
  if(line MATCHES "U ([^@ ]+)" AND CMAKE_MATCH_1 IN_LIST exit_registration)
    string(CONCAT problem "registers a function to run at exit: it calls ${CMAKE_MATCH_1} "
                          "(a static object with a destructor, or an exit handler)")
    list(APPEND problems "${problem}")
  endif()
endforeach()

# 2. The arrays of initialisers and finalisers, from the dynamic section.
run_tool(dynamic "${READELF}" -W -d "${LIBRARY}")
set(arrays "")
foreach(kind PREINIT_ARRAY INIT_ARRAY FINI_ARRAY)
  if(dynamic MATCHES "\\(${kind}\\) +0x([0-9a-fA-F]+)")
    set(${kind}_start "${CMAKE_MATCH_1}")
    if(NOT dynamic MATCHES "\\(${kind}SZ\\) +([0-9]+)")
      message(FATAL_ERROR "${library_name}: ${kind} without ${kind}SZ")
    endif()
    set(${kind}_size "${CMAKE_MATCH_1}")
    list(APPEND arrays ${kind})
  endif()
endforeach()
run_tool(header "${READELF}" -W -h "${LIBRARY}")
if(header MATCHES "Class: +ELF64")
  set(pointer_size 8)
else()
  set(pointer_size 4)
endif()

# Where each array entry points: its relocation says, either relative to the
# load address (the addend) or to a symbol.
run_tool(relocations "${READELF}" -W -r "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" relocation_lines "${relocations}")
run_tool(symbols "${NM}" -S --defined-only "${LIBRARY}")
string(REGEX MATCHALL "[^\n]+" symbol_lines "${symbols}")

# Sets `name` and `size` (empty when nm gives none) of the symbol at `address`.
function(symbol_at address name size)
  set(${name} "" PARENT_SCOPE)
  set(${size} "" PARENT_SCOPE)
  foreach(line IN LISTS symbol_lines)
    if(line MATCHES "^0*([0-9a-fA-F]+) ([0-9a-fA-F]+ )?[tTwW] (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" at)
      if(at STREQUAL address)
        set(${name} "${CMAKE_MATCH_3}" PARENT_SCOPE)
        string(STRIP "${CMAKE_MATCH_2}" found_size)
        set(${size} "${found_size}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

function(address_of_symbol symbol address)
  set(${address} "" PARENT_SCOPE)
  foreach(line IN LISTS symbol_lines)
    if(line MATCHES "^0*([0-9a-fA-F]+) ([0-9a-fA-F]+ )?[tTwW] ${symbol}$")
      string(TOLOWER "${CMAKE_MATCH_1}" at)
      set(${address} "${at}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# The functions of the C runtime's start-up files that every shared library
# carries; what they do is the toolchain's business.
set(toolchain_functions frame_dummy __do_global_dtors_aux)
# Instructions that do nothing: returns, no-operations of any length, branch
# target markers, and the frame set-up of an unoptimised build.
# The spellings of GNU objdump and llvm-objdump (pushq, "%rsp, %rbp") both.
set(idle_instruction
    "^((cs|ds|data16|rep|repz|bnd|notrack) )*(ret|retq|nop[wlq]?|endbr(32|64)|int3|hint|bti|paciasp|autiasp|xchgw? +%ax, ?%ax|pushq? +%rbp|movq? +%rsp, ?%rbp|popq? +%rbp|leave|leaveq)( .*)?$")

set(checked 0)
foreach(kind IN LISTS arrays)
  math(EXPR first "0x${${kind}_start}" OUTPUT_FORMAT DECIMAL)
  math(EXPR end "${first} + ${${kind}_size}")
  set(entry ${first})
  while(entry LESS end)
    math(EXPR entry_hex "${entry}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x0*" "" entry_hex "${entry_hex}")
    set(target "")
    foreach(line IN LISTS relocation_lines)
      if(line MATCHES "^0*${entry_hex} +[0-9a-fA-F]+ +[A-Z0-9_]+_RELATIVE +([0-9a-fA-F]+)$")
        string(TOLOWER "${CMAKE_MATCH_1}" target)
        string(REGEX REPLACE "^0+([0-9a-f])" "\\1" target "${target}")
        break()
      elseif(line MATCHES "^0*${entry_hex} +[0-9a-fA-F]+ +[A-Z0-9_]+ +[0-9a-fA-F]+ +([^ @]+)")
        address_of_symbol("${CMAKE_MATCH_1}" target)
        break()
      endif()
    endforeach()
    math(EXPR entry "${entry} + ${pointer_size}")
    math(EXPR checked "${checked} + 1")
    if(target STREQUAL "")
      list(APPEND problems "cannot tell which function the ${kind} entry at 0x${entry_hex} runs")
      continue()
    endif()
    symbol_at("${target}" function size)
    if(function IN_LIST toolchain_functions)
      continue()
    endif()
    if(function STREQUAL "" OR size STREQUAL "")
      list(APPEND problems "${kind} runs an unnamed function at 0x${target}")
      continue()
    endif()
    math(EXPR stop "0x${target} + 0x${size}" OUTPUT_FORMAT HEXADECIMAL)
    run_tool(listing "${OBJDUMP}" -d --no-show-raw-insn --start-address=0x${target}
             --stop-address=${stop} "${LIBRARY}")
    # An instruction's line: its address, a colon, white space (a tab for
    # GNU objdump, spaces and a tab for llvm-objdump), the instruction.
    string(REGEX MATCHALL "\n *[0-9a-fA-F]+:[ \t]+[^\n]*" instructions "${listing}")
    if(NOT instructions)
      list(APPEND problems "cannot read the disassembly of ${function}, which ${kind} runs")
      continue()
    endif()
    set(work "")
    foreach(instruction IN LISTS instructions)
      string(REGEX REPLACE "^\n *[0-9a-fA-F]+:[ \t]+" "" text "${instruction}")
      string(REGEX REPLACE "[ \t]+" " " text "${text}")
      string(STRIP "${text}" text)
      if(NOT text MATCHES "${idle_instruction}")
        list(APPEND work "${text}")
      endif()
    endforeach()
    if(work)
      list(LENGTH work count)
      list(SUBLIST work 0 8 shown)
      string(JOIN "\n      " shown ${shown})
      string(CONCAT problem "${kind} runs ${function}, which does work (${count} "
                            "instructions besides returns and no-operations):\n      ${shown}")
      list(APPEND problems "${problem}")
    endif()
  endwhile()
endforeach()

if(problems)
  string(JOIN "\n  " problems ${problems})
  string(CONCAT advice "Make such constants constexpr (character arrays, std::string_view, "
                       "plain types), or build the object inside the function that uses it.")
  message(FATAL_ERROR "${library_name} runs code of its own when it is loaded or unloaded:\n"
                      "  ${problems}\n${advice}")
endif()
message(STATUS "${library_name}: ${checked} initialiser and finaliser entries, none doing "
               "work; nothing registered to run at exit")
