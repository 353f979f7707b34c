#!/usr/bin/env bash
# with-sway.sh COMMAND [ARGS...]
# Runs COMMAND as a native Wayland client of a private headless sway: one 1920x1200 output at the
# scale KELVARA_WAYLAND_SCALE (default 1), no window borders, windows floating at the top-left
# corner so that the compositor shows their buffers unresampled. COMMAND gets WAYLAND_DISPLAY and
# SWAYSOCK (swaymsg changes the scale while it runs) and exits with its own status.
# sway refuses to run as root: there it runs as nobody, and root, the client, reaches its sockets.
set -uo pipefail
work=$(mktemp -d)
chmod 755 "$work"
mkdir -m 700 "$work/compositor" "$work/client"
cat >"$work/sway.conf" <<EOF
output HEADLESS-1 mode 1920x1200 position 0 0 scale ${KELVARA_WAYLAND_SCALE:-1}
default_border none
default_floating_border none
focus_on_window_activation focus
for_window [title=".*"] floating enable, move position 0 0
EOF
run_as=()
if [[ $(id -u) -eq 0 ]]; then
  chown nobody:nogroup "$work/compositor"
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
socket=$work/compositor/sway.sock
env -i PATH="$PATH" HOME="$work/compositor" XDG_RUNTIME_DIR="$work/compositor" SWAYSOCK="$socket" \
  WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${run_as[@]}" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway=$!
trap 'kill "$sway" 2>/dev/null; wait "$sway" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1200); do # up to a minute, for a busy machine
  display=$(cd "$work/compositor" && ls wayland-[0-9] 2>/dev/null | head -n 1)
  [[ -n "$display" && -S "$socket" ]] && SWAYSOCK=$socket swaymsg -t get_outputs >/dev/null 2>&1 && break
  display=
  kill -0 "$sway" 2>/dev/null || break
  sleep 0.05
done
if [[ -z "$display" ]]; then
  echo "with-sway: sway did not start: $(cat "$work/sway.log")" >&2
  exit 1
fi
# The client keeps a runtime folder of its own, as Qt wants one owned by its user.
WAYLAND_DISPLAY="$work/compositor/$display" SWAYSOCK=$socket XDG_RUNTIME_DIR="$work/client" \
  XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland "$@"
