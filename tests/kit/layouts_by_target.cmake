# A component's layout is copied beside its library when the library's target alone is built
# (`cmake --build DIR --target NAME`), for a component compiled from its own sources and for one
# linked from an object library (by_target/), and copied again when only the layout was edited.
#   cmake -DPREFIX=dir -DTEMPLATES=dir -DPROJECT=dir -DDIR=dir -DGENERATOR=g "-DCONFIGURE=-D...;..."
#         -P layouts_by_target.cmake
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${DIR}")
file(COPY "${PROJECT}/CMakeLists.txt" "${TEMPLATES}/new_component.cpp" "${TEMPLATES}/new_component.h"
  "${TEMPLATES}/export.cpp" "${TEMPLATES}/p1.vorn_ui" DESTINATION "${DIR}/src")

include(${CMAKE_CURRENT_LIST_DIR}/kit_steps.cmake)

# Builds `target` alone; its layout must then be beside it, the same as the source's.
function(build_alone target when)
  step("building ${target} alone ${when}" ${CMAKE_COMMAND} --build "${DIR}/build" --target ${target})
  set(copy "${DIR}/build/${target}/p1.vorn_ui")
  if(NOT EXISTS "${copy}")
    message(FATAL_ERROR "${target} built alone ${when}: no layout beside it (${copy})")
  endif()
  file(READ "${copy}" copied)
  file(READ "${DIR}/src/p1.vorn_ui" source)
  if(NOT copied STREQUAL source)
    message(FATAL_ERROR "${target} built alone ${when}: the layout beside it is not the source's:\n${copied}")
  endif()
endfunction()

step("configuring" ${CMAKE_COMMAND} -S "${DIR}/src" -B "${DIR}/build" -G "${GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${PREFIX}" ${CONFIGURE})
foreach(target Own FromObjects)
  build_alone(${target} "in a fresh build")
endforeach()
edit_template_layout("${DIR}/src/p1.vorn_ui")
foreach(target Own FromObjects)
  build_alone(${target} "after the layout alone was edited")
endforeach()
file(REMOVE_RECURSE "${DIR}")
