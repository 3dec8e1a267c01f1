# vorn_tally_check(FAULT ...): the tally (tally.cpp), one component with a panel and requests of its
# own, built clean (FAULT clean) or with one fault (TALLY_FAULT=tally_FAULT), in a folder of its own
# beside its layout, and checked with expect_checks.cmake: FAILING the checks that must report the
# fault (the first one's line matching EXPECT), the rest passing, or skipped with SKIP_OTHERS (all but
# PASSING). Included by tally_checks.cmake (every fault, checked by the tree's vorn-host) and by
# out_of_tree/, built against the installed package, where its vorn-host (VORN_HOST_EXECUTABLE) checks.
set(vorn_tally_dir ${CMAKE_CURRENT_LIST_DIR})

# A library linked statically with mingw's C++ runtime keeps about 19 KB of that runtime (its
# emergency exception buffer among it) from every load, so on Windows reloads fails for every C++
# component, a plain C library passing it.
set(platform_failing "")
if(WIN32)
  set(platform_failing reloads)
endif()

# vorn_fixture_check(COMPONENT CASE SOURCE file LAYOUTS files... MACRO name ...): the same for any
# component whose source selects its case with `#define MACRO COMPONENT_CASE`; the library is
# check_COMPONENT_CASE in the folder COMPONENT_CASE.
function(vorn_fixture_check component case)
  cmake_parse_arguments(T "SKIP_OTHERS" "EXPECT;OUTPUT_EXPECT;SOURCE;MACRO" "FAILING;PASSING;ARGS;LAYOUTS" ${ARGN})
  set(target check_${component}_${case})
  if(TARGET vorn-host)
    set(checker $<TARGET_FILE:vorn-host>)
  else()
    set(checker ${VORN_HOST_EXECUTABLE})
  endif()
  vorn_add_component(${target} SOURCES ${T_SOURCE} LAYOUTS ${T_LAYOUTS})
  target_compile_definitions(${target} PRIVATE ${T_MACRO}=${component}_${case})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${component}_${case})
  string(REPLACE ";" "," failing "${T_FAILING}")
  string(REPLACE ";" "," passing "${T_PASSING}")
  string(REPLACE ";" "," args "${T_ARGS}")
  add_test(NAME check_${component}_${case}
    COMMAND ${CMAKE_COMMAND} "-DCHECKER=${checker}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -DLIBRARY=$<TARGET_FILE:${target}> "-DFAILING=${failing}" "-DEXPECT=${T_EXPECT}"
      "-DPLATFORM_FAILING=${platform_failing}" -DSKIP_OTHERS=${T_SKIP_OTHERS} "-DPASSING=${passing}"
      "-DARGS=${args}" "-DOUTPUT_EXPECT=${T_OUTPUT_EXPECT}" -P ${vorn_tally_dir}/expect_checks.cmake)
endfunction()

function(vorn_tally_check fault)
  vorn_fixture_check(tally ${fault} SOURCE ${vorn_tally_dir}/tally.cpp LAYOUTS ${vorn_tally_dir}/tally.vorn_ui
    MACRO TALLY_FAULT ${ARGN})
endfunction()
