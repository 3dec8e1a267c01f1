# Functions for building script components, used by this project and installed with the package.
#
#   vorn_add_component(NAME SOURCES src... [LAYOUTS file...])
#     A component library: a module named NAME with no prefix (NAME.so, NAME.dll), linked with the
#     script helper, exporting one symbol (load_vorn_client_script, VORN_COMPONENT_EXPORT) and nothing
#     else; each layout file is copied beside the library, where the component's path finds it.
#
#   vorn_component_link_options(TARGET)
#     The options that keep a component library's exports to its one symbol, for a target made by
#     hand (add_library(... MODULE ...)).

function(vorn_component_link_options target)
  set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT WIN32 AND NOT APPLE)
    # The static C++ code linked in stays hidden; an unresolved name fails the link, not the load.
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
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
    get_filename_component(layout_name "${layout}" NAME)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${layout_path}" "$<TARGET_FILE_DIR:${name}>/${layout_name}"
      VERBATIM)
    set_property(TARGET ${name} APPEND PROPERTY VORN_LAYOUTS "${layout_path}")
  endforeach()
endfunction()
