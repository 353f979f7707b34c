#!/usr/bin/env bash
# Runs orca_speech.py inside a D-Bus session of its own. Exits with 77 (skipped) when no such
# session can start; the script itself skips when the accessibility bus or Orca cannot start.
set -uo pipefail
here=$(dirname "$0")
if ! command -v dbus-run-session >/dev/null || ! dbus-run-session -- true 2>/dev/null; then
  echo "SKIP: no D-Bus session can start here, so neither can the accessibility bus" >&2
  exit 77
fi
exec dbus-run-session -- "$here/orca_speech.py" "$@"
