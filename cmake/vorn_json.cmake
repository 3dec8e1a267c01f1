# vorn::json: nlohmann-json (Debian nlohmann-json3-dev, header-only) for the host and tools. The
# headers are copied into a folder of their own, so that a cross build (Windows) gets this one library
# on its include path and not the whole of the build machine's /usr/include.
find_path(VORN_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(vorn_json_dir ${CMAKE_BINARY_DIR}/third_party/nlohmann_json)
file(COPY ${VORN_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${vorn_json_dir})
add_library(vorn_json INTERFACE)
target_include_directories(vorn_json SYSTEM INTERFACE $<BUILD_INTERFACE:${vorn_json_dir}>)
add_library(vorn::json ALIAS vorn_json)
