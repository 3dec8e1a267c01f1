#!/bin/sh
# The component DLL's export table holds exactly load_vorn_client_script (no underscore, no @N), and
# the DLL and the other binaries import nothing but the system's own DLLs (everything else is linked in).
# Usage: check_dll_binaries.sh OBJDUMP DLL [BINARY...]
set -eu
objdump=$1 dll=$2
shift 2

exports=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p')
if [ "$exports" != "load_vorn_client_script" ]; then
  echo "$dll exports:"; echo "$exports"; exit 1
fi

status=0
for file in "$dll" "$@"; do
  foreign=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | grep -vix -e KERNEL32.dll -e msvcrt.dll || true)
  if [ -n "$foreign" ]; then
    echo "$file needs DLLs that are not the system's:"; echo "$foreign"; status=1
  fi
done
exit $status
