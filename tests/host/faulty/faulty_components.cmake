# The one family of faulty test components (faulty_component.cpp), for the tests of run, serve and
# check:
#   vorn_faulty_component(NAME [FAULTS fault...])
# builds the library NAME (target faulty_NAME, in the calling directory) with the faults named (rows
# of the source's table) switched on; with none, the component that keeps every rule.
set(vorn_faulty_source ${CMAKE_CURRENT_LIST_DIR}/faulty_component.cpp)

function(vorn_faulty_component name)
  cmake_parse_arguments(F "" "" "FAULTS" ${ARGN})
  add_library(faulty_${name} MODULE ${vorn_faulty_source})
  target_link_libraries(faulty_${name} PRIVATE vorn_script_helper)
  set_target_properties(faulty_${name} PROPERTIES OUTPUT_NAME ${name})
  string(REPLACE ";" "," faults "${F_FAULTS}")
  target_compile_definitions(faulty_${name} PRIVATE "FAULTY_FAULTS=\"${faults}\"")
  if("extra_export" IN_LIST F_FAULTS)
    # By hand: the kit's options would keep its second export inside the library.
    set_target_properties(faulty_${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
    target_compile_definitions(faulty_${name} PRIVATE FAULTY_EXTRA_EXPORT)
  else()
    vorn_component_link_options(faulty_${name})
  endif()
endfunction()
