#!/usr/bin/env bash
# with-xvfb.sh COMMAND [ARGS...]
# Runs COMMAND with DISPLAY set to a private Xvfb (1280x1024, or KELVARA_XVFB_SIZE; 24 bits, 96 dpi,
# no TCP) and ends the server afterwards, exiting with COMMAND's status. The server picks its own display number and
# reports it (-displayfd), so servers started at the same time by parallel tests never collide.
set -uo pipefail
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${KELVARA_XVFB_SIZE:-1280x1024}x24" -dpi 96 -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1200); do # up to a minute, for a busy machine
  [[ -s "$work/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -s "$work/display" ]]; then
  echo "with-xvfb: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$work/display")" "$@"
