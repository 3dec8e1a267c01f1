# The headers the package installs at the top of its include folder (include/vorn), which a
# component's sources include by name: the interface's, the strings' and the helper's public ones.
# vorn_install.cmake installs them; `vorn-host new` refuses a component whose header would shadow one.
file(GLOB VORN_KIT_HEADERS ${CMAKE_CURRENT_LIST_DIR}/../interface/*.h ${CMAKE_CURRENT_LIST_DIR}/../strings/*.h)
foreach(header vorn_script_helper.h script_notices.h vorn_component_export.h)
  list(APPEND VORN_KIT_HEADERS ${CMAKE_CURRENT_LIST_DIR}/../script_helper/${header})
endforeach()
list(TRANSFORM VORN_KIT_HEADERS REPLACE "/cmake/\\.\\./" "/")
