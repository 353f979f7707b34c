#!/usr/bin/env bash
# Runs read_window.py with the program on a virtual X display, inside a D-Bus session of its own
# from which the accessibility bus starts. Exits with 77 (skipped) when no such session can start.
set -uo pipefail
here=$(dirname "$0")
if ! command -v dbus-run-session >/dev/null || ! dbus-run-session -- true 2>/dev/null; then
  echo "SKIP: no D-Bus session can start here, so neither can the accessibility bus" >&2
  exit 77
fi
# A program that could not start on its display (75) gets one more try on a new one.
for attempt in 1 2; do
  "$here/../../scripts/with-xvfb.sh" dbus-run-session -- "$here/read_window.py" "$@"
  status=$?
  [[ $status -eq 75 ]] || exit $status
  echo "the program did not start on its display; trying once more" >&2
done
exit 1
