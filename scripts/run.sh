#!/usr/bin/env bash
# Starts the program. Without a display it runs on a virtual X display instead, saves a screenshot
# of the window once the chart is drawn, ends the program through its own Quit button and prints
# where the picture is.
set -euo pipefail

build=${1:-build}
program="$build/kelvara"
title=$(cat "$build/program-title")

if [[ -n "${DISPLAY:-}" && -z "${KELVARA_RUN_HEADLESS:-}" ]]; then
  exec "$program"
fi
if [[ -z "${KELVARA_RUN_HEADLESS:-}" ]]; then
  KELVARA_RUN_HEADLESS=1 exec "$(dirname "$0")/with-xvfb.sh" "$0" "$@"
fi

cleanup() {
  [[ -n "${app:-}" ]] && kill "$app" 2>/dev/null || true
  [[ -n "${runtime:-}" ]] && rm -rf "$runtime"
  return 0
}
trap cleanup EXIT
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  runtime=$(mktemp -d)
  export XDG_RUNTIME_DIR=$runtime
fi
"$program" &
app=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1)
if [[ -z "$window" ]]; then
  echo "run: the window did not appear" >&2
  exit 1
fi
# The chart is drawn before the window is first shown; give the first paint a moment to land.
sleep 1
screenshot="$build/screenshot.png"
import -window "$window" "$screenshot"

# Quit: the button's centre, in window coordinates at 96 dpi.
read -r _ left top width height < <(grep '^quit ' "$build/program-geometry")
xdotool mousemove --window "$window" $((left + width / 2)) $((top + height / 2)) click 1
for _ in $(seq 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  echo "run: the program did not end through its Quit button" >&2
  exit 1
fi
wait "$app" || { echo "run: the program exited with an error" >&2; exit 1; }
app=
echo "Screenshot of the window: $screenshot"
