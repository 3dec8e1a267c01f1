#!/bin/sh
# Runs a Windows program under wine: the emulator of the Windows toolchains, so every test and
# program CTest runs comes through here. Before the first program of a run it starts, under a lock,
# one wine server for WINEPREFIX that stays 30 s after its last program, and wine's background
# services, with no test's output pipe to inherit. Otherwise the first program of each server's life
# starts them inside some test: they keep that test's pipe open and CTest waits on it until the
# timeout; and each test pays wine's start-up (seconds each when the machine is loaded). A server
# already running (a CI stage's persistent one) is used as it is. What is started here gets none of
# this script's descriptors: neither the test's pipes nor the lock.
# Usage: windows-wine-run.sh PROGRAM [ARG...]
set -u
prefix=${WINEPREFIX:-$HOME/.wine}
mkdir -p "$prefix"
(
  flock 9
  wineserver -p30 </dev/null >/dev/null 2>&1 9>&-
  status=$?
  # 0: a new server, whose services must be started; 2: one is running and serving already.
  if [ "$status" -eq 0 ]; then
    wineboot </dev/null >/dev/null 2>&1 9>&- || { echo "windows-wine-run.sh: wineboot failed in $prefix" >&2; exit 1; }
  elif [ "$status" -ne 2 ]; then
    echo "windows-wine-run.sh: wineserver failed with status $status in $prefix" >&2; exit 1
  fi
) 9>"$prefix/.server-start.lock" || exit 125
exec wine "$@"
