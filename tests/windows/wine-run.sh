#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# Runs a Windows test program under Wine, without a display, in the given prefix, which is made on
# first use. The Windows build's tests run through it (CMAKE_CROSSCOMPILING_EMULATOR).
set -euo pipefail
prefix=$1
shift

wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine)
export WINEPREFIX=$prefix WINEDEBUG=-all
# No .NET or HTML engine: nothing here needs them, and offering to install them would stall.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

mkdir -p "$prefix"
{
  flock 9 # tests run in parallel; one of them makes the prefix
  if [[ ! -f $prefix/system.reg ]]; then
    "$wine" wineboot -u >/dev/null 2>&1
    wineserver -w 2>/dev/null || /usr/lib/wine/wineserver -w 2>/dev/null || true
  fi
} 9>"$prefix.lock"
exec "$wine" "$@"
