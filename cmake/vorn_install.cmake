# `cmake --install`: the headers, the interface, string, helper and host libraries, vorn-host, the
# guides (share/doc/vantrel), and a package config so that a component author writes
#   find_package(vorn_script_helper REQUIRED)
#   target_link_libraries(MyComponent PRIVATE vorn::script_helper)
# (vorn::script_helper brings the include directories and vorn::strings and vorn::interface along;
# vorn::host is the reference host's library, for hosts and tests of one's own).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vorn)
set(VORN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorn_script_helper)

# One include folder, include/vorn: the interface's, the strings' and the helper's public headers at
# its top, the host library's in a folder per layer.
install(FILES ${VORN_KIT_HEADERS} DESTINATION ${VORN_INSTALL_INCLUDEDIR})
# The host library's headers keep their layer's folder: "link/host_link.h", "session/session.h".
foreach(layer text link panel session)
  file(GLOB vorn_host_headers ${CMAKE_CURRENT_SOURCE_DIR}/host/${layer}/*.h)
  install(FILES ${vorn_host_headers} DESTINATION ${VORN_INSTALL_INCLUDEDIR}/${layer})
endforeach()

foreach(pair vorn_interface:interface vorn_strings:strings vorn_script_helper:script_helper vorn_host:host vorn_json:json)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 target)
  list(GET pair 1 exported)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${exported})
endforeach()
target_include_directories(vorn_interface PUBLIC $<INSTALL_INTERFACE:${VORN_INSTALL_INCLUDEDIR}>)

# vorn::json is installed empty: the package config points it at the consumer's nlohmann-json.
install(TARGETS vorn_interface vorn_strings vorn_script_helper vorn_host vorn_host_text vorn_host_link
  vorn_host_panel vorn_host_session vorn_json EXPORT vorn_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS vorn-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT vorn_targets NAMESPACE vorn:: FILE vorn_script_helperTargets.cmake
  DESTINATION ${VORN_INSTALL_CMAKEDIR})

configure_package_config_file(cmake/vorn_script_helperConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vorn_script_helperConfig.cmake INSTALL_DESTINATION ${VORN_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_BINDIR)
# The version of the helper is four numbers; any 1.x satisfies a request for 1.y with y <= x.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vorn_script_helperConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
# The guides, for the projects `vorn-host new` writes (their README points here).
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorn_script_helperConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/vorn_script_helperConfigVersion.cmake cmake/vorn_component.cmake DESTINATION ${VORN_INSTALL_CMAKEDIR})
