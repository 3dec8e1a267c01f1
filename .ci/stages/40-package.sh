# The installed package: install into a temporary prefix, build the AlarmPanel example and a component
# written against vorn::script_helper out of tree against it, and run the installed vorn-host check
# on them and on Vantrel.
set -euo pipefail
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVORN_WERROR=ON
cmake --build build/package
cmake --install build/package --prefix "$work/prefix"

cmake -S examples/alarm_panel -B "$work/alarm_panel" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/alarm_panel"

mkdir "$work/plain"
cat >"$work/plain/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(plain LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(vorn_script_helper 1.0 REQUIRED)
vorn_add_component(Plain SOURCES $root/tests/host/check/plain.cpp)
target_include_directories(Plain PRIVATE $root/tests/host/check)
CMAKE
cmake -S "$work/plain" -B "$work/plain/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/plain/build"

for library in "$work/alarm_panel/AlarmPanel.so" "$work/plain/build/Plain.so" build/package/component/Vantrel.so; do
  echo "vorn-host check $library"
  "$work/prefix/bin/vorn-host" check "$library"
done
