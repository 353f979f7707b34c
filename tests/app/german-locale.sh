#!/usr/bin/env bash
# german-locale.sh COMMAND [ARGS...]
# Runs COMMAND in a German locale (de_DE.UTF-8) made for this run in a scratch folder, so the
# machine needs no locale generated beforehand; Wine takes the Windows regional settings from it.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
localedef -i de_DE -f UTF-8 "$work/de_DE.UTF-8" 2>/dev/null || true
[[ -d $work/de_DE.UTF-8 ]] || { echo "german-locale: localedef could not make de_DE.UTF-8" >&2; exit 1; }
export LOCPATH=$work
# The shell itself cannot load a locale from LOCPATH and says so; the command can.
{ export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8; } 2>/dev/null
"$@"
