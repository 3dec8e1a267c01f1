# Writes OUTPUT, a C++ source defining the names a component project cannot take
# (cli/reserved_names.h), asked of the compilers the kit targets in the mode a project builds in
# (gnu++17: CMake's default keeps the compilers' extensions, which predefine linux, unix, i386):
#   - the macros each predefines (g++ -dM -E on an empty file), and those the kit's headers and the
#     standard library's headers define;
#   - the names declared at global scope by the headers a project's sources include (the kit's and
#     those the template includes): every identifier of the preprocessed text is tried as `using ::NAME;`
#     in one compile, and those the compiler takes are declared there;
#   - the file names of the kit's headers (KIT_HEADERS), which a project's own header must not shadow.
#   cmake "-DCOMPILERS=label|program|flag...;..." "-DREQUIRED=label" "-DKIT_HEADERS=a.h;..."
#         -DTEMPLATE_DIR=dir -DWORK=dir -DOUTPUT=file.cpp -P reserved_names.cmake
# A compiler that cannot preprocess the headers (no headers for its target) gives its predefined
# macros only; the one named REQUIRED (the build's own) must give everything.
cmake_policy(VERSION 3.25)

set(standard_headers
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
  cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype algorithm any array atomic bitset chrono
  codecvt complex condition_variable deque exception execution filesystem forward_list fstream
  functional future initializer_list iomanip ios iosfwd iostream istream iterator limits list locale
  map memory memory_resource mutex new numeric optional ostream queue random ratio regex
  scoped_allocator set shared_mutex sstream stack stdexcept streambuf string string_view system_error
  thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant
  vector)

file(MAKE_DIRECTORY "${WORK}")
set(include_flags "")
set(kit_includes "")
set(kit_names "")
foreach(header IN LISTS KIT_HEADERS)
  get_filename_component(folder "${header}" DIRECTORY)
  get_filename_component(name "${header}" NAME)
  list(APPEND include_flags "-I${folder}")
  string(APPEND kit_includes "#include \"${name}\"\n")
  list(APPEND kit_names "${name}")
endforeach()
list(REMOVE_DUPLICATES include_flags)
list(SORT kit_names)

# The standard headers the template includes, as its sources name them.
file(GLOB template_sources "${TEMPLATE_DIR}/*.h" "${TEMPLATE_DIR}/*.cpp")
set(template_includes "")
foreach(source IN LISTS template_sources)
  file(STRINGS "${source}" lines REGEX "^#include <")
  foreach(line IN LISTS lines)
    string(APPEND template_includes "${line}\n")
  endforeach()
endforeach()

set(all_headers "${kit_includes}")
foreach(header IN LISTS standard_headers)
  string(APPEND all_headers "#if __has_include(<${header}>)\n#include <${header}>\n#endif\n")
endforeach()
file(WRITE "${WORK}/empty.cpp" "")
file(WRITE "${WORK}/all_headers.cpp" "${all_headers}")
file(WRITE "${WORK}/project.cpp" "${kit_includes}${template_includes}")

# Runs the compiler `command` (a list) on `source` with `flags`; the output in `out`, false in `ok`
# when it failed.
function(compile out ok command source)
  execute_process(COMMAND ${command} -x c++ -std=gnu++17 ${ARGN} "${source}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  set(${out} "${text}" PARENT_SCOPE)
  if(rc EQUAL 0)
    set(${ok} TRUE PARENT_SCOPE)
  else()
    set(${ok} FALSE PARENT_SCOPE)
    set(compile_errors "${errors}" PARENT_SCOPE)
  endif()
endfunction()

function(macro_names out text)
  string(REGEX MATCHALL "#define [A-Za-z][A-Za-z0-9_]*" defines "${text}")
  list(TRANSFORM defines REPLACE "^#define " "")
  set(${out} ${defines} PARENT_SCOPE)
endfunction()

# "name kind why" entries, each name once (the first reason found); variables serve as the set.
set(entries "")
macro(add_names kind why)
  foreach(n ${ARGN})
    if(NOT DEFINED seen_${n} AND n MATCHES "^[A-Za-z]")
      set(seen_${n} 1)
      list(APPEND entries "${n} ${kind} ${why}")
    endif()
  endforeach()
endmacro()

set(asked "")
set(index 0)
foreach(compiler IN LISTS COMPILERS)
  math(EXPR index "${index} + 1")
  string(REPLACE "|" ";" command "${compiler}")
  list(POP_FRONT command label)
  compile(predefined ok "${command}" "${WORK}/empty.cpp" -dM -E)
  if(NOT ok)
    if(label STREQUAL REQUIRED)
      message(FATAL_ERROR "${label} gives no predefined macros:\n${compile_errors}")
    endif()
    continue()
  endif()
  macro_names(predefined_names "${predefined}")
  add_names(macro "predefined by ${label}" ${predefined_names})
  string(APPEND asked "//   ${label}: predefined macros")

  compile(defined ok "${command}" "${WORK}/all_headers.cpp" -dM -E ${include_flags})
  compile(preprocessed ok2 "${command}" "${WORK}/project.cpp" -E ${include_flags})
  if(NOT ok OR NOT ok2)
    if(label STREQUAL REQUIRED)
      message(FATAL_ERROR "${label} cannot preprocess the kit's headers:\n${compile_errors}")
    endif()
    string(APPEND asked " only (it has no headers for its target)\n")
    continue()
  endif()
  macro_names(defined_names "${defined}")
  add_names(macro "defined by the standard library's or the kit's headers (${label})" ${defined_names})

  # Every identifier of the preprocessed project, tried at global scope; a line the compiler
  # takes names a declared function, variable, type, template or namespace.
  string(REGEX REPLACE "\n#[^\n]*" "" code "\n${preprocessed}")
  string(REGEX MATCHALL "[A-Za-z][A-Za-z0-9_]*" candidates "${code}")
  list(REMOVE_DUPLICATES candidates)
  list(FILTER candidates EXCLUDE REGEX "__")
  set(probe "${kit_includes}${template_includes}")
  string(REGEX MATCHALL "\n" newlines "\n${probe}")
  list(LENGTH newlines first_line)
  set(line ${first_line})
  foreach(n IN LISTS candidates)
    string(APPEND probe "namespace vorn_probe { using ::${n}; }\nnamespace vorn_alias_${line} = ::${n};\n")
    math(EXPR line "${line} + 2")
  endforeach()
  file(WRITE "${WORK}/probe.cpp" "${probe}")
  set(no_error_limit -fmax-errors=0)
  if(predefined MATCHES "#define __clang__ ")
    set(no_error_limit -ferror-limit=0)
  endif()
  execute_process(COMMAND ${command} -x c++ -std=gnu++17 -fsyntax-only -w ${no_error_limit} ${include_flags} "${WORK}/probe.cpp"
    RESULT_VARIABLE rc OUTPUT_VARIABLE ignored ERROR_VARIABLE errors)
  string(REGEX MATCHALL "probe\\.cpp:[0-9]+:[0-9]+: (fatal )?error" failed "${errors}")
  list(TRANSFORM failed REPLACE "probe\\.cpp:([0-9]+):.*" "\\1")
  foreach(f IN LISTS failed)
    set(failed_${index}_${f} 1)
  endforeach()
  set(global_names "")
  set(line ${first_line})
  foreach(n IN LISTS candidates)
    math(EXPR alias "${line} + 1")
    if(NOT DEFINED failed_${index}_${line} OR NOT DEFINED failed_${index}_${alias})
      list(APPEND global_names "${n}")
    endif()
    math(EXPR line "${line} + 2")
  endforeach()
  if(errors MATCHES "fatal error")
    message(FATAL_ERROR "${label}: the probe of global names did not compile:\n${errors}")
  endif()
  add_names(global "declared at global scope by the headers a project includes (${label})" ${global_names})
  string(APPEND asked ", the headers' macros and global names\n")
endforeach()

# Sorted by name (the space after it sorts first), for a binary search.
list(SORT entries)
set(table "")
set(count 0)
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^([^ ]+) ([^ ]+) (.*)$" parsed "${entry}")
  set(n "${CMAKE_MATCH_1}")
  set(kind "${CMAKE_MATCH_2}")
  set(why "${CMAKE_MATCH_3}")
  string(APPEND table "    {\"${n}\", reserved_kind::${kind}, \"${why}\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
set(headers "")
foreach(n IN LISTS kit_names)
  string(APPEND headers "    \"${n}\",\n")
endforeach()
list(LENGTH kit_names header_count)

set(source "// Generated by reserved_names.cmake when vorn-host is built; do not edit. Asked of:\n${asked}")
string(APPEND source "#include \"cli/reserved_names.h\"\n\nnamespace vorn_host {\n\n")
string(APPEND source "const reserved_name reserved_names[] = {\n${table}};\n")
string(APPEND source "const unsigned reserved_name_count = ${count};\n\n")
string(APPEND source "const char *const kit_header_names[] = {\n${headers}};\n")
string(APPEND source "const unsigned kit_header_count = ${header_count};\n\n} // namespace vorn_host\n")
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
