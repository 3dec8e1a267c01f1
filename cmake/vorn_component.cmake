# Functions for building script components, used by this project and installed with the package.
#
#   vorn_add_component(NAME SOURCES src... [LAYOUTS file...])
#     A component library: a module named NAME with no prefix (NAME.so, NAME.dll), linked with the
#     script helper, exporting one symbol (load_vorn_client_script, VORN_COMPONENT_EXPORT) and nothing
#     else; each layout file (or other data file) is copied beside the library, where the component's
#     path finds it, whenever the library is built and the file has changed.
#
#   vorn_component_link_options(TARGET [CALLBACKS_FROM_HOST])
#     The options that keep a component library's exports to its one symbol, for a target made by
#     hand (add_library(... MODULE ...)); CALLBACKS_FROM_HOST leaves names for vorn-host to define.
#
#   vorn_add_session_test(COMPONENT SESSION [NAME test] [PATH dir])
#     A CTest test running `vorn-host run COMPONENT SESSION` (a session file with `expect` lines,
#     relative to the current source directory): it passes when every expectation holds and no
#     ownership rule is broken. NAME defaults to session_<the session file's name>; PATH is the
#     directory the component is created with (default: the library's own, where its layouts are).
#
#   vorn_add_check_test(COMPONENT [NAME test] [ARGS arg...] [UNINSTRUMENTED])
#     A CTest test running `vorn-host check` on COMPONENT with ARGS...: it passes when every
#     conformance check passes. NAME defaults to check_<COMPONENT>. Where the compiler can, the test
#     checks an instrumented copy of the component (vorn_add_checked_copy), so that the checker learns
#     from what the code compares against and reports what it reached; UNINSTRUMENTED checks the
#     library itself.
#
#   vorn_add_checked_copy(COMPONENT OUT)
#     A copy of the component library built for checking: its own sources compiled with sanitizer
#     coverage (g++: -fsanitize-coverage=trace-pc,trace-cmp; clang: trace-pc-guard,pc-table,trace-cmp),
#     the rest as the component has it, written beside it as COMPONENT_checked so that its layouts are
#     found. Only vorn-host loads it (it defines the coverage callbacks). OUT is set to the copy's
#     target, or to COMPONENT where the toolchain cannot build one (there coverage is unknown).
#
#   The tests run the vorn-host of this build when there is one (the target vorn-host), else the
#   package's (VORN_HOST_EXECUTABLE, set by find_package(vorn_script_helper)), else one on PATH.

function(vorn_component_link_options target)
  # CALLBACKS_FROM_HOST (the checked copy): the sanitizer coverage callbacks stay undefined, bound
  # when vorn-host loads the library.
  cmake_parse_arguments(L "CALLBACKS_FROM_HOST" "" "" ${ARGN})
  set(defined -Wl,--no-undefined)
  if(L_CALLBACKS_FROM_HOST)
    set(defined "")
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT WIN32 AND NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    # GNU-style linkers: the static C++ code linked in stays hidden; an unresolved name fails the
    # link, not the load. The version script keeps every other name local, the standard library's
    # template code compiled into the library included (its headers give it default visibility); an
    # entry point declared without extern "C" stays visible, so that the checker names the mistake.
    set(map "${CMAKE_BINARY_DIR}/vorn_component_exports.map")
    file(CONFIGURE OUTPUT "${map}" CONTENT "{
  global:
    load_vorn_client_script;
    extern \"C++\" { load_vorn_client_script*; };
  local: *;
};
")
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL ${defined} "-Wl,--version-script=${map}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
  endif()
  if(MINGW AND VORN_COMPONENT_RUNTIME_DIR)
    # A plug-in leaves its host's process as it found it: link a C++ runtime that starts no thread
    # and installs no exception handler (the win32-threads one of mingw-w64; its libraries come first).
    target_link_options(${target} PRIVATE -L${VORN_COMPONENT_RUNTIME_DIR})
  endif()
endfunction()

function(vorn_add_component name)
  cmake_parse_arguments(C "" "" "SOURCES;LAYOUTS" ${ARGN})
  if(NOT C_SOURCES)
    message(FATAL_ERROR "vorn_add_component(${name}): no SOURCES given")
  endif()
  add_library(${name} MODULE ${C_SOURCES})
  target_link_libraries(${name} PRIVATE vorn::script_helper)
  vorn_component_link_options(${name})
  foreach(layout IN LISTS C_LAYOUTS)
    get_filename_component(layout_path "${layout}" ABSOLUTE)
    set_property(TARGET ${name} APPEND PROPERTY VORN_LAYOUTS "${layout_path}")
  endforeach()
  if(C_LAYOUTS)
    # At the end of the directory, once the library's output folder is settled.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _vorn_copy_layouts [[${name}]])")
  endif()
endfunction()

# The layouts of component `name` copied beside its library as outputs of the build, each depending
# on its source, by a target the library depends on: building the library alone (--target NAME),
# whatever its sources, copies them, and editing only a layout copies it again.
function(_vorn_copy_layouts name)
  get_target_property(folder ${name} LIBRARY_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config AND NOT folder MATCHES "\\$<")
    string(APPEND folder "/$<CONFIG>") # as the generator places the library
  endif()
  get_target_property(layouts ${name} VORN_LAYOUTS)
  set(copies "")
  foreach(layout_path IN LISTS layouts)
    get_filename_component(layout_name "${layout_path}" NAME)
    set(copy "${folder}/${layout_name}")
    add_custom_command(OUTPUT "${copy}"
      COMMAND ${CMAKE_COMMAND} -E copy "${layout_path}" "${copy}"
      DEPENDS "${layout_path}" COMMENT "Copying ${layout_name} beside ${name}" VERBATIM)
    list(APPEND copies "${copy}")
  endforeach()
  add_custom_target(${name}_layouts DEPENDS ${copies})
  add_dependencies(${name} ${name}_layouts)
endfunction()

# The vorn-host the tests run, in `out`: a target name, so that CTest runs it through a cross
# build's emulator, or a program's path.
function(vorn_host_for_tests out)
  if(TARGET vorn-host)
    set(${out} vorn-host PARENT_SCOPE)
    return()
  endif()
  if(NOT VORN_HOST_EXECUTABLE)
    find_program(VORN_HOST_EXECUTABLE vorn-host)
  endif()
  if(NOT VORN_HOST_EXECUTABLE)
    message(FATAL_ERROR "vorn-host not found: find_package(vorn_script_helper) sets VORN_HOST_EXECUTABLE, "
      "or put vorn-host on PATH")
  endif()
  set(${out} "${VORN_HOST_EXECUTABLE}" PARENT_SCOPE)
endfunction()

function(vorn_add_session_test component session)
  cmake_parse_arguments(T "" "NAME;PATH" "" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vorn_add_session_test(${component} ${session}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  get_filename_component(session_path "${session}" ABSOLUTE)
  if(NOT EXISTS "${session_path}")
    message(FATAL_ERROR "vorn_add_session_test(${component}): no session file ${session_path}")
  endif()
  if(NOT T_NAME)
    get_filename_component(stem "${session}" NAME_WE)
    set(T_NAME session_${stem})
  endif()
  set(path_option "")
  if(T_PATH)
    get_filename_component(path "${T_PATH}" ABSOLUTE)
    set(path_option --path "${path}")
  endif()
  vorn_host_for_tests(host)
  add_test(NAME ${T_NAME} COMMAND ${host} run $<TARGET_FILE:${component}> ${path_option} "${session_path}")
endfunction()

function(vorn_add_checked_copy component out)
  set(${out} ${component} PARENT_SCOPE)
  if(WIN32 OR APPLE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  # A sanitizer build's host leaves the coverage callbacks to the sanitizer runtime, which need not
  # have them all: its components are checked as built, their coverage unknown.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    return()
  endif()
  set(copy ${component}_checked)
  if(TARGET ${copy})
    set(${out} ${copy} PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(coverage -fsanitize-coverage=trace-pc,trace-cmp)
  else()
    set(coverage -fsanitize-coverage=trace-pc-guard,pc-table,trace-cmp)
  endif()
  get_target_property(sources ${component} SOURCES)
  get_target_property(source_dir ${component} SOURCE_DIR)
  set(absolute "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(c|cc|cpp|cxx|C)$") # headers and other files
      continue()
    elseif(IS_ABSOLUTE "${source}")
      list(APPEND absolute "${source}")
    else()
      list(APPEND absolute "${source_dir}/${source}")
    endif()
  endforeach()
  add_library(${copy} MODULE ${absolute})
  # Everything as the component has it, read when the build is generated (so also what is set on
  # it after this call), with coverage on top. The undefined callbacks bind to vorn-host's.
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    set_property(TARGET ${copy} PROPERTY ${property} "$<TARGET_PROPERTY:${component},${property}>")
  endforeach()
  target_compile_options(${copy} PRIVATE ${coverage})
  target_link_libraries(${copy} PRIVATE "$<TARGET_PROPERTY:${component},LINK_LIBRARIES>")
  vorn_component_link_options(${copy} CALLBACKS_FROM_HOST)
  set_target_properties(${copy} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "$<TARGET_FILE_DIR:${component}>")
  add_dependencies(${copy} ${component}) # its layouts are copied beside the component
  set(${out} ${copy} PARENT_SCOPE)
endfunction()

function(vorn_add_check_test component)
  cmake_parse_arguments(T "UNINSTRUMENTED" "NAME" "ARGS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vorn_add_check_test(${component}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT T_NAME)
    set(T_NAME check_${component})
  endif()
  set(checked ${component})
  if(NOT T_UNINSTRUMENTED)
    vorn_add_checked_copy(${component} checked)
  endif()
  vorn_host_for_tests(host)
  add_test(NAME ${T_NAME} COMMAND ${host} check $<TARGET_FILE:${checked}> ${T_ARGS})
endfunction()
