#!/bin/sh
# run_sound_e2e.sh SOUNDCHECK COMMAND...
# Plays the chart through a real sound server and checks what came out: a private PulseAudio with
# a null sink, recorded from its monitor with pacat while COMMAND (the window test's sound-server
# case) plays; then SOUNDCHECK compares the recording with the chart the command wrote. Exits 77
# where PulseAudio is not installed. KELVARA_SOUND_DRIVE names the drive a Windows program under Wine
# reaches this system's files by (Z:); KELVARA_SOUND_ALLOWED how many tones may come back wrong.
set -eu
check=$1
shift
command -v pulseaudio >/dev/null && command -v pacat >/dev/null || { echo "SKIP: pulseaudio and pacat are needed" >&2; exit 77; }
dir=$(mktemp -d)
export XDG_RUNTIME_DIR=$dir HOME=$dir
export PULSE_SERVER=unix:$dir/pulse/native
unset DISPLAY
recorder=
silence=
cleanup() {
    [ -n "$recorder" ] && kill "$recorder" 2>/dev/null || true
    [ -n "$silence" ] && kill "$silence" 2>/dev/null || true
    pulseaudio --kill 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disable-shm=yes \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=kelvara_test" 2>"$dir/pulseaudio.log" || {
    cat "$dir/pulseaudio.log" >&2
    exit 1
}
i=0
until pactl info >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -lt 100 ] || { echo "the sound server did not start" >&2; cat "$dir/pulseaudio.log" >&2; exit 1; }
    sleep 0.1
done
# Silence played all along keeps the sink running: an idle null sink's monitor records nothing, and
# then loses the start of the first sound.
pacat -p -d kelvara_test --format=s16le --rate=44100 --channels=2 --latency-msec=20 </dev/zero &
silence=$!
pacat -r -d kelvara_test.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 >"$dir/recording.raw" &
recorder=$!
sleep 0.3
KELVARA_SOUND_CHART=${KELVARA_SOUND_DRIVE:-}$dir/chart.txt "$@" playsThroughTheSoundServer
sleep 0.5
kill "$recorder"
wait "$recorder" 2>/dev/null || true
recorder=
kill "$silence"
silence=
cat "$dir/chart.txt"
"$check" "$dir/chart.txt" "$dir/recording.raw" "${KELVARA_SOUND_ALLOWED:-0}"
