#!/usr/bin/env bash
# wine-qttest.sh PREFIX PROGRAM.exe [ARGS...]
# Runs a Qt Test program of the Windows build under Wine (wine-run.sh) and prints its results. A
# Qt Test program under Wine writes nothing to the terminal, so the results go to a file first.
# The Wine server is ended afterwards: its desktop lives on this test's X display, which ends too.
set -uo pipefail
here=$(dirname "$0")
prefix=$1
program=$2
shift 2
results=$(mktemp --suffix=.txt)
trap 'rm -f "$results"' EXIT
"$here/wine-run.sh" "$prefix" "$program" -o "Z:${results},txt" "$@"
status=$?
cat "$results"
WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
exit $status
