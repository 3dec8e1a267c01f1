# The installed package, as a component author uses it: install into a temporary prefix; check that a
# consumer gets one include folder and that a host of one's own compiles and runs against it; make a
# component with `vorn-host new`, build it out of tree and run its tests; build the AlarmPanel example
# and a component written against vorn::script_helper the same way; run the installed vorn-host
# check on them and on Vantrel. The package is the optimised build of 15-release.sh.
# needs: 15-release
# cores: 1
# jobs: 4
# takes: 45
set -euo pipefail
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
configure() { cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null; }

cmake --install build/bench --prefix "$prefix"

echo "::: a component from vorn-host new, built and tested out of tree"
"$prefix/bin/vorn-host" new Counter "$work/counter"
configure -S "$work/counter" -B "$work/counter/build"
cmake --build "$work/counter/build"
ctest --test-dir "$work/counter/build" --output-on-failure
# Never over an author's files: a second run refuses and leaves them as they are.
if "$prefix/bin/vorn-host" new Counter "$work/counter" 2>/dev/null; then
  echo "vorn-host new wrote over an existing project"
  exit 1
fi

echo "::: a host of one's own: one include folder, the layers' headers named with their folder"
configure -S tests/package/own_host -B "$work/own_host"
cmake --build "$work/own_host"
# Every -I and -isystem of the consumer's compile: only the package's include folder and its own.
includes=$(grep -o -E -- '-(I|isystem) ?[^ "]+' "$work/own_host/compile_commands.json" | sed -E 's/^-(I|isystem) ?//' | sort -u)
wanted=$(printf '%s\n' "$prefix/include/vorn" "$root/tests/package/own_host/include" | sort -u)
if [ "$includes" != "$wanted" ]; then
  printf 'the consumer'"'"'s include path is not the package'"'"'s one folder:\n%s\n' "$includes"
  exit 1
fi
"$work/own_host/own_host" "$work/counter/build/Counter.so" "$work/counter/build"

echo "::: the AlarmPanel example on its own"
configure -S examples/alarm_panel -B "$work/alarm_panel"
cmake --build "$work/alarm_panel"
ctest --test-dir "$work/alarm_panel" --output-on-failure

mkdir "$work/plain"
cat >"$work/plain/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(plain LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(vorn_script_helper 1.0 REQUIRED)
# The faulty family's component with no fault switched on: it keeps every rule.
vorn_add_component(Plain SOURCES $root/tests/host/faulty/faulty_component.cpp)
target_compile_definitions(Plain PRIVATE "FAULTY_FAULTS=\"\"")
CMAKE
configure -S "$work/plain" -B "$work/plain/build"
cmake --build "$work/plain/build"

for library in "$work/plain/build/Plain.so" build/bench/component/Vantrel.so; do
  echo "vorn-host check $library"
  "$prefix/bin/vorn-host" check "$library"
done

echo "::: the tally, out of tree: the clean build passing all, one fault failed by its check"
# tests/host/check/out_of_tree: the tally built clean and with one fault with the installed package's
# vorn_add_component, each checked by the installed vorn-host (every fault is checked in the tree).
configure -S tests/host/check/out_of_tree -B "$work/tally"
cmake --build "$work/tally"
ctest --test-dir "$work/tally" --output-on-failure --parallel "${VORN_CORES:-$(nproc)}"
