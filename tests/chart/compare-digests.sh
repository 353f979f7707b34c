#!/usr/bin/env bash
# compare-digests.sh GOLDEN_FILE PROGRAM...
# Runs chart_digest (PROGRAM..., an emulator in front of it where the build needs one) and compares
# its lines with the committed digests: every build must draw exactly those pixels.
set -euo pipefail
golden=$1
shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
grep -v '^#' "$golden" >"$out/golden.txt"
"$@" | tr -d '\r' >"$out/drawn.txt"
if ! diff -u "$out/golden.txt" "$out/drawn.txt"; then
  echo "this build draws other pixels than the committed digests (lines above); see $(basename "$golden")"
  exit 1
fi
echo "$(wc -l <"$out/drawn.txt") charts, every digest as committed"
