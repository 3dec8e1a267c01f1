#!/bin/sh
# Compiles every source of the component side (interface/, strings/, script_helper/, component/) to an
# object with clang in MSVC mode for Windows (TARGET: i686-pc-windows-msvc or x86_64-pc-windows-msvc),
# as a component author using the platform's own compiler would build them; each header is compiled
# on its own too. GNU-only keywords and builtins are poisoned (no_gnu_extensions.h), so one used
# without a guard fails. Then the objects must show the MSVC shapes: the export is a C-linkage cdecl
# name with an export directive, and the helper's signature text is in the data.
#
# Library headers: none for that target exist here, and mingw-w64's need a GNU compiler. The stand-ins
# in msvc_headers/ declare exactly what the sources use of <cstdint>, <cstdlib>, <cstring>, <climits>,
# <functional> (std::less), <new> (placement new) and <windows.h> (OutputDebugStringA), with the
# platform's signatures; <stddef.h>, <stdint.h> and <limits.h> are the compiler's. So this shows that
# the sources are MSVC-mode C++17 with the MSVC ABI, not that the platform's real headers agree with
# the stand-ins; nothing is linked (there is no C or C++ runtime for that ABI here).
#
# Usage: check_msvc_sources.sh CLANGXX TARGET SOURCE_ROOT OUT_DIR VERSION DATE
set -eu
clangxx=$1 target=$2 root=$3 out=$4 version=$5 date=$6
here=$(cd "$(dirname "$0")" && pwd)
dirs="interface strings script_helper component"
mkdir -p "$out"

compile() {
  "$clangxx" --target="$target" -std=c++17 -nostdlibinc -isystem "$here/msvc_headers" \
    -include "$here/no_gnu_extensions.h" -Wall -Wextra -Wpedantic -Wgnu -Werror \
    -I"$root/interface" -I"$root/strings" -I"$root/script_helper" -I"$root/component" \
    -DVORN_VERSION="$version" -DVORN_DATE="$date" "$@"
}

status=0 objects=0
for dir in $dirs; do
  for header in "$root/$dir"/*.h; do
    echo "#include \"$(basename "$header")\"" | compile -fsyntax-only -x c++ - ||
      { echo "$dir/$(basename "$header") does not compile on its own in MSVC mode"; status=1; }
  done
  for source in "$root/$dir"/*.cpp; do
    object="$out/$dir.$(basename "$source" .cpp).obj"
    if compile -c "$source" -o "$object"; then
      objects=$((objects + 1))
    else
      echo "$dir/$(basename "$source") does not compile in MSVC mode"; status=1
    fi
  done
done
[ "$status" -eq 0 ] || exit 1

# The export: C linkage, cdecl (a leading underscore on 32-bit, none on 64-bit; never @N or a C++
# name), and an export directive the platform's linker turns into the undecorated export.
case $target in
  i686-*) symbol=_load_vorn_client_script ;;
  *) symbol=load_vorn_client_script ;;
esac
export_object="$out/component.export.obj"
directives=$(strings "$export_object" | grep -e '/EXPORT:' || true)
if [ "$directives" != " /EXPORT:$symbol" ]; then
  echo "component/export.cpp: expected the one directive /EXPORT:$symbol, found:"; echo "$directives"; exit 1
fi
if ! strings "$out/script_helper.signature.obj" | grep -q '^VORN_SIG name=vorn_script_helper,type=LIB,'; then
  echo "script_helper/signature.cpp: the signature text is not in the object"; exit 1
fi
echo "$objects sources of $dirs compile to $target objects; export $symbol, signature kept"
