#!/usr/bin/env bash
# Installs the Debian packages a build needs that are missing: one `apt-get update`, one
# `apt-get install`, nothing when all are there.
#
#   bash .ci/install-packages.sh [SET...]
#
# Without a SET: .ci/packages/native.txt only, what the default preset (build, demo, every test)
# needs. Each SET adds .ci/packages/SET.txt (i686, windows, fuzz, bench, valgrind, format, ...);
# `all` adds every list there, so a new list joins `all` without an edit here.
# The i386 architecture is added first when an ":i386" package is wanted.
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(.ci/packages/native.txt)
for set in "$@"; do
  if [ "$set" = all ]; then
    lists+=(.ci/packages/*.txt)
  elif [ -f ".ci/packages/$set.txt" ]; then
    lists+=(".ci/packages/$set.txt")
  else
    known=$(cd .ci/packages && ls ./*.txt | sed -e 's|^\./||' -e 's/\.txt$//' | tr '\n' ' ')
    echo "install-packages.sh: no package set \"$set\" (.ci/packages/$set.txt); known: ${known}all" >&2
    exit 2
  fi
done

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$' | sort -u)
if printf '%s\n' "${wanted[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
