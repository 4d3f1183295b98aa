# Checks that a device library exports exactly the functions of its function
# list (devlib/include/*_functions.inc): the dynamic symbols it defines, the
# functions its public header declares with VISTREK_API, the names its
# exports.map exports and the list under "<!-- exports NAME -->" in the
# protocol page must each be that list. Anything else leaking out (template
# code from a header, a helper without `static`) would become interface by
# accident. A wildcard in exports.map only has to cover the list: the symbol
# table says what it let out.
#
#   cmake -DNM=nm -DLIBRARY=libvistrek.so -DLIST=vistrek_functions.inc -DHEADER=vistrek.h
#         -DEXPORTS=exports.map -DPAGE=protocol.md -P exported_symbols.cmake
foreach(var NM LIBRARY LIST HEADER EXPORTS PAGE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "exported_symbols: ${var} not given")
  endif()
endforeach()
get_filename_component(name "${LIBRARY}" NAME)
set(identifier "[A-Za-z_][A-Za-z0-9_]*")

# The names in `text`: each match of `pattern`, cut to the group of
# `name_pattern`.
function(find_names out text pattern name_pattern)
  string(REGEX MATCHALL "${pattern}" matches "${text}")
  set(names)
  foreach(match IN LISTS matches)
    string(REGEX MATCH "${name_pattern}" ignored "${match}")
    list(APPEND names "${CMAKE_MATCH_1}")
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Every entry starts a line: DEVLIB_..._FUNCTION(return type, C name, ...
file(READ "${LIST}" list_text)
find_names(listed "\n${list_text}" "\nDEVLIB_[A-Z_]*FUNCTION\\([^,]*,[ \n]*${identifier}"
           "(${identifier})$")
if(NOT listed)
  message(FATAL_ERROR "exported_symbols: no functions in ${LIST}")
endif()
list(LENGTH listed listed_count)
list(REMOVE_DUPLICATES listed)
list(LENGTH listed unique_count)
if(NOT listed_count EQUAL unique_count)
  message(SEND_ERROR "${name}: a function is listed twice in ${LIST}")
endif()

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE nm_out RESULT_VARIABLE nm_status)
if(NOT nm_status EQUAL 0)
  message(FATAL_ERROR "exported_symbols: ${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" nm_lines "${nm_out}")
set(exported)
foreach(line IN LISTS nm_lines)
  # "<address> <type> <name>"; symbols defined in the library only.
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ @]+)")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()

file(READ "${HEADER}" header_text)
find_names(declared "${header_text}" "VISTREK_API[^;(]*[ *]${identifier}[ \n]*\\("
           "(${identifier})[ \n]*\\($")

# The names between "global:" and "local:", comments left out; an entry with
# a wildcard stands for the listed functions it matches.
file(READ "${EXPORTS}" exports_text)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" exports_text "${exports_text}")
string(REGEX MATCH "global:([^}]*)local:" ignored "${exports_text}")
string(REGEX MATCHALL "[A-Za-z0-9_*?]+" patterns "${CMAKE_MATCH_1}")
set(mapped)
foreach(pattern IN LISTS patterns)
  if(pattern MATCHES "[*?]")
    string(REPLACE "*" "${identifier}" regex "${pattern}")
    string(REPLACE "?" "[A-Za-z0-9_]" regex "${regex}")
    foreach(function IN LISTS listed)
      if(function MATCHES "^${regex}$")
        list(APPEND mapped "${function}")
      endif()
    endforeach()
  else()
    list(APPEND mapped "${pattern}")
  endif()
endforeach()

file(READ "${PAGE}" page_text)
string(FIND "${page_text}" "<!-- exports ${name} -->" start)
if(start EQUAL -1)
  message(FATAL_ERROR "exported_symbols: no '<!-- exports ${name} -->' list in ${PAGE}")
endif()
string(SUBSTRING "${page_text}" ${start} -1 section)
string(FIND "${section}" "<!-- end -->" stop)
string(SUBSTRING "${section}" 0 ${stop} section)
find_names(documented "${section}" "\n- `${identifier}`" "`(.*)`")

set(failed FALSE)
foreach(kind listed exported declared mapped documented)
  list(SORT ${kind})
  list(REMOVE_DUPLICATES ${kind})
endforeach()
foreach(kind exported declared mapped documented)
  set(only_listed ${listed})
  list(REMOVE_ITEM only_listed ${${kind}})
  set(only_here ${${kind}})
  list(REMOVE_ITEM only_here ${listed})
  if(only_listed OR only_here)
    set(failed TRUE)
    message(SEND_ERROR "${name}: listed but not ${kind}: [${only_listed}]; "
                       "${kind} but not listed: [${only_here}]")
  endif()
endforeach()
if(NOT failed)
  list(LENGTH listed count)
  message(STATUS "${name}: exactly the ${count} listed functions")
endif()
