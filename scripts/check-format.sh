#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what .clang-format makes of it. Runs with the
# clang-format versions that .clang-format's first line names, those of Debian 12 and Debian 13,
# which lay the style out alike; skips (77) with any other, which may not.
set -euo pipefail
cd "$(dirname "$0")/.."
wanted=$(sed -n '1s/^# clang-format \([0-9 ]*\).*/\1/p' .clang-format)
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed: skipped"
  exit 77
fi
have=$(clang-format --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [[ " $wanted " != *" $have "* ]]; then
  echo "check-format: the style is checked with clang-format ${wanted% }, this is clang-format ${have:-of unknown version}: skipped"
  exit 77
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
clang-format --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files follow .clang-format"
