#!/usr/bin/env bash
# soundserver.sh start DIR [NULL_SINK_ARGUMENTS...]   or   soundserver.sh stop DIR
# start: a private sound server of the tests' own, in the runtime folder DIR (made if missing):
# PulseAudio where it is installed, otherwise PipeWire with WirePlumber and its PulseAudio server, as
# on a desktop where PipeWire serves the sound and PulseAudio cannot be installed beside it. With
# arguments, a null sink is loaded with them (pactl load-module module-null-sink ARGUMENTS...), and
# start returns once the server answers and that sink is in place. Clients reach the server with
# PULSE_SERVER=unix:DIR/pulse/native, whichever it is. Neither server remixes channels: a stream
# reaches only the sink's channels of the same names. PipeWire (0.3.65 and 1.4.2 alike) carries
# nothing through an aux channel of a PulseAudio stream: a channel of its own for a reference
# stream must have a named position, such as front-center. Touches no sound card and nothing of the
# user's own sound server. Exits 77 when neither server (or pactl) is installed.
# KELVARA_SOUND_SERVER=pulseaudio or pipewire picks one.
# stop: ends what start started in DIR, and waits until all of it has ended. The servers also end
# by themselves once the process that called start has ended, in case it could not call stop.
set -euo pipefail

say() { echo "soundserver: $*" >&2; }
usage() { say "usage: soundserver.sh start DIR [NULL_SINK_ARGUMENTS...] | stop DIR"; exit 2; }
[[ $# -ge 2 ]] || usage
action=$1
dir=$2
shift 2
pids=$dir/soundserver.pids

# Ends the processes listed in DIR/soundserver.pids ("PID NAME" lines), each only while its pid
# still names the process that was started.
stop() {
  [[ -f $pids ]] || return 0
  local pid name left
  while read -r pid name; do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == "$name" ]] && kill -TERM "$pid" 2>/dev/null || true
  done <"$pids"
  for _ in $(seq 50); do
    left=
    while read -r pid name; do
      [[ $(cat "/proc/$pid/comm" 2>/dev/null) != "$name" ]] || left=1
    done <"$pids"
    [[ -n $left ]] || break
    sleep 0.1
  done
  while read -r pid name; do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == "$name" ]] && kill -KILL "$pid" 2>/dev/null || true
  done <"$pids"
  rm -f "$pids"
}

case $action in
  stop) stop; exit 0 ;;
  start) ;;
  *) usage ;;
esac

server=${KELVARA_SOUND_SERVER:-}
if [[ -z $server ]]; then
  if command -v pulseaudio >/dev/null; then server=pulseaudio
  elif command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null &&
       command -v dbus-daemon >/dev/null; then
    server=pipewire
  fi
fi
command -v pactl >/dev/null || server=
[[ -n $server ]] || { echo "SKIP: a sound server (pulseaudio, or pipewire with pipewire-pulse, wireplumber and dbus-daemon) and pactl are needed" >&2; exit 77; }

mkdir -p "$dir"
chmod 700 "$dir"
dir=$(cd "$dir" && pwd)
pids=$dir/soundserver.pids
log=$dir/soundserver.log
: >"$log"
owner=$PPID
export PULSE_SERVER=unix:$dir/pulse/native

failed() {
  say "$*; its log:"
  cat "$log" >&2
  stop
  exit 1
}

# The servers see nothing of the user's session: no display, a D-Bus session of their own (WirePlumber
# needs one), the folder as their home, configuration and state.
server_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u PULSE_SERVER -u PIPEWIRE_REMOTE
            DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" XDG_RUNTIME_DIR="$dir" HOME="$dir"
            XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data")
mkdir -p "$dir/config" "$dir/state" "$dir/data"

if [[ $server == pulseaudio ]]; then
  # PulseAudio reads its daemon.conf from HOME, not XDG_CONFIG_HOME.
  mkdir -p "$dir/.config/pulse"
  echo 'enable-remixing = no' >"$dir/.config/pulse/daemon.conf"
  # Anonymous: the clients need not share the server's cookie (its HOME).
  "${server_env[@]}" pulseaudio -n --daemonize=yes --use-pid-file=yes --exit-idle-time=-1 --disable-shm=yes \
    --log-target=stderr \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native" </dev/null >>"$log" 2>&1 ||
    failed "PulseAudio did not start"
  echo "$(cat "$dir/pulse/pid") pulseaudio" >"$pids"
else
  # WirePlumber 0.4 reads Lua, 0.5 these fragments; each ignores the other's. No monitor of sound
  # cards, Bluetooth or cameras, so the user's devices are left alone.
  mkdir -p "$dir/config/wireplumber/main.lua.d" "$dir/config/wireplumber/bluetooth.lua.d" \
    "$dir/config/wireplumber/wireplumber.conf.d" "$dir/config/pipewire/pipewire-pulse.conf.d"
  printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' 'libcamera_monitor.enabled = false' \
    >"$dir/config/wireplumber/main.lua.d/80-tests.lua"
  echo 'bluez_monitor.enabled = false' >"$dir/config/wireplumber/bluetooth.lua.d/80-tests.lua"
  cat >"$dir/config/wireplumber/wireplumber.conf.d/80-tests.conf" <<'EOF'
wireplumber.profiles = {
  main = {
    monitor.alsa = disabled
    monitor.alsa-midi = disabled
    monitor.bluez = disabled
    monitor.bluez-midi = disabled
    monitor.bluez.seat-monitoring = disabled
    monitor.v4l2 = disabled
    monitor.libcamera = disabled
  }
}
EOF
  # PipeWire upmixes a stream to the channels it lacks by default; PulseAudio's remixing is off too.
  cat >"$dir/config/pipewire/pipewire-pulse.conf.d/80-tests.conf" <<'EOF'
stream.properties = {
  channelmix.upmix = false
  channelmix.mix-lfe = false
}
EOF
  : >"$pids"
  for program in dbus-daemon pipewire wireplumber pipewire-pulse; do
    arguments=()
    [[ $program != dbus-daemon ]] || arguments=(--session --nofork --address="unix:path=$dir/bus")
    setsid "${server_env[@]}" "$program" "${arguments[@]}" </dev/null >>"$log" 2>&1 &
    echo "$! $program" >>"$pids"
    if [[ $program == dbus-daemon ]]; then
      for _ in $(seq 600); do [[ -S $dir/bus ]] && break; sleep 0.1; done
      [[ -S $dir/bus ]] || failed "D-Bus did not start"
    fi
    # WirePlumber and the PulseAudio server connect to PipeWire's socket, which must be there.
    if [[ $program == pipewire ]]; then
      for _ in $(seq 600); do [[ -S $dir/pipewire-0 ]] && break; sleep 0.1; done
      [[ -S $dir/pipewire-0 ]] || failed "PipeWire did not start"
    fi
  done
fi

# Ends the servers once the caller has ended, if it has not called stop by then; a later start in the
# same folder is another's to stop.
started=$(cat "$pids")
(
  trap '' HUP INT
  while kill -0 "$owner" 2>/dev/null && [[ $(cat "$pids" 2>/dev/null) == "$started" ]]; do sleep 1; done
  [[ $(cat "$pids" 2>/dev/null) != "$started" ]] || stop
) </dev/null >/dev/null 2>&1 &
disown

answers() { pactl info >/dev/null 2>&1; }
for _ in $(seq 600); do answers && break; sleep 0.1; done
answers || failed "the $server server did not answer"

[[ $# -eq 0 ]] && exit 0
pactl load-module module-null-sink "$@" >/dev/null 2>>"$log" || failed "the null sink was not loaded ($*)"
sink=
for argument in "$@"; do [[ $argument == sink_name=* ]] && sink=${argument#sink_name=}; done
# PipeWire's session manager sets the default sink once it has taken the sink in: only then are
# streams linked to it.
ready() {
  [[ -z $sink ]] && return 0
  pactl list short sinks 2>/dev/null | cut -f2 | grep -qx "$sink" || return 1
  [[ $server == pulseaudio ]] || pactl info 2>/dev/null | grep -qx "Default Sink: $sink"
}
for _ in $(seq 600); do ready && break; sleep 0.1; done
ready || failed "the sink $sink did not come up"
