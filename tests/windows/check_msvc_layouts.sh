#!/bin/sh
# Compiles the interface headers with clang in MSVC mode for Windows (TARGET: i686-pc-windows-msvc or
# x86_64-pc-windows-msvc), with no library headers but the compiler's own (stddef.h, stdint.h): each
# header on its own, then the layout assertions.
# Usage: check_msvc_layouts.sh CLANGXX TARGET INTERFACE_DIR LAYOUT_CHECK_SOURCE
set -eu
clangxx=$1 target=$2 interface=$3 check=$4
compile() {
  "$clangxx" --target="$target" -std=c++17 -nostdlibinc -fno-rtti -fno-exceptions \
    -Wall -Wextra -Werror -fsyntax-only -I"$interface" "$@"
}
for header in "$interface"/*.h; do
  echo "#include \"$(basename "$header")\"" | compile -x c++ - || { echo "$header does not compile on its own"; exit 1; }
done
compile "$check"
echo "interface headers: self-contained, no C++ library, layouts hold for $target"
