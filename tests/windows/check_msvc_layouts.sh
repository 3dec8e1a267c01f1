#!/bin/sh
# Compiles the interface headers with clang in MSVC mode for 32-bit Windows, with no library headers
# but the compiler's own (stddef.h, stdint.h): each header on its own, then the layout assertions.
# Usage: check_msvc_layouts.sh CLANGXX INTERFACE_DIR LAYOUT_CHECK_SOURCE
set -eu
clangxx=$1 interface=$2 check=$3
compile() {
  "$clangxx" --target=i686-pc-windows-msvc -std=c++17 -nostdlibinc -fno-rtti -fno-exceptions \
    -Wall -Wextra -Werror -fsyntax-only -I"$interface" "$@"
}
for header in "$interface"/*.h; do
  echo "#include \"$(basename "$header")\"" | compile -x c++ - || { echo "$header does not compile on its own"; exit 1; }
done
compile "$check"
echo "interface headers: self-contained, no C++ library, layouts hold for i686-pc-windows-msvc"
