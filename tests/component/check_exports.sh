#!/bin/sh
# The component library exports exactly one symbol: load_vorn_client_script.
set -eu
exports=$(nm -D --defined-only "$1" | awk '{print $3}')
if [ "$exports" != "load_vorn_client_script" ]; then
  echo "$1 exports:"; echo "$exports"; exit 1
fi
