#!/usr/bin/env bash
# compare-digests.sh NATIVE_PROGRAM EMULATOR... WINDOWS_PROGRAM
# The same table of charts drawn by the native build and by the Windows build: every digest must
# match.
set -euo pipefail
native=$1
shift
if [[ ! -x $native ]]; then
  echo "the native build's $(basename "$native") is missing: build it first (make build)"
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$native" >"$out/native.txt"
"$@" | tr -d '\r' >"$out/windows.txt"
if ! diff -u "$out/native.txt" "$out/windows.txt"; then
  echo "the Windows build draws other pixels than the native build (lines above)"
  exit 1
fi
echo "$(wc -l <"$out/native.txt") charts, identical digests in both builds"
