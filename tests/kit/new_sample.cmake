# One name through `vorn-host new` of the installed package, as a component author uses it: the
# project is either refused with the reason (EXPECT "refused:REGEX") and nothing is left, or written
# (its README pointing at the installed guide), configured, built and its own tests run (EXPECT "built"). With EDIT_LAYOUT, the built project's
# layout is then edited alone and the next build must put the new layout beside the library.
#   cmake -DPREFIX=dir -DNAME=Class -DEXPECT=... -DDIR=dir -DGENERATOR=g "-DCONFIGURE=-D...;..."
#         [-DEDIT_LAYOUT=ON] -P new_sample.cmake
cmake_policy(VERSION 3.25)
set(host "${PREFIX}/bin/vorn-host")
file(REMOVE_RECURSE "${DIR}")
get_filename_component(parent "${DIR}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
execute_process(COMMAND "${host}" new "${NAME}" "${DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)

if(EXPECT MATCHES "^refused:(.*)")
  set(reason "${CMAKE_MATCH_1}")
  if(NOT rc EQUAL 2 OR NOT err MATCHES "bad component name \"${NAME}\": .*${reason}" OR EXISTS "${DIR}")
    message(FATAL_ERROR "vorn-host new ${NAME}: exit ${rc}, expected 2 with the reason \"${reason}\" and nothing written\n${out}${err}")
  endif()
  return()
endif()

if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vorn-host new ${NAME}: exit ${rc}, expected the project written\n${out}${err}")
endif()
# Its README points at the guide installed with the package.
file(READ "${DIR}/README.md" readme)
string(REGEX MATCH "\n    ([^\n]*/writing-a-component\\.md)\n" guide "${readme}")
if(NOT CMAKE_MATCH_1 MATCHES "^${PREFIX}/share/doc/" OR NOT EXISTS "${CMAKE_MATCH_1}")
  message(FATAL_ERROR "${NAME}: the README does not point at the installed guide (${CMAKE_MATCH_1}):\n${readme}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/kit_steps.cmake)
set(WHO "${NAME}: ")
step("configuring" ${CMAKE_COMMAND} -S "${DIR}" -B "${DIR}/build" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${PREFIX}" ${CONFIGURE})
step("building" ${CMAKE_COMMAND} --build "${DIR}/build")
step("its tests" ${CMAKE_CTEST_COMMAND} --test-dir "${DIR}/build" --output-on-failure)

if(EDIT_LAYOUT)
  # The step field's first text becomes 4: "add" must then make the total 4.
  edit_template_layout("${DIR}/p1.vorn_ui")
  file(WRITE "${DIR}/edited.session" "event 1 add click\nexpect property 1 total text=4\n")
  step("building after the layout's edit" ${CMAKE_COMMAND} --build "${DIR}/build")
  file(GLOB library "${DIR}/build/${NAME}${CMAKE_SHARED_MODULE_SUFFIX}" "${DIR}/build/${NAME}.so" "${DIR}/build/${NAME}.dll")
  step("the edited layout's session" "${host}" run ${library} "${DIR}/edited.session")
endif()
file(REMOVE_RECURSE "${DIR}")
