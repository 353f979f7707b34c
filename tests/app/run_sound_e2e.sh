#!/bin/sh
# run_sound_e2e.sh SOUNDCHECK COMMAND...
# Plays the chart through a real sound server and checks what came out: a private sound server with
# a null sink (tests/support/soundserver.sh: PulseAudio, or PipeWire where that is what the machine
# has), recorded from its monitor with pacat while COMMAND (the window test's sound-server case)
# plays; then SOUNDCHECK compares the recording with the chart the command wrote. Beside it a
# reference tone plays through a second null sink as the program plays, recorded at the same time,
# so that the check can tell a stall of the whole machine from a fault of the program. Exits 77
# where no sound server is installed. KELVARA_SOUND_DRIVE names the drive a Windows program under Wine
# reaches this system's files by (Z:); KELVARA_SOUND_ALLOWED how many tones may come back wrong.
# KELVARA_SOUND_STALLS tries the check itself on a native COMMAND: "machine" stops the program and the
# reference together for 0.3 s every 1.5 s of the play, which the check must let pass; "program"
# stops the program alone, which it must fail, naming the dropout.
set -eu
check=$1
shift
here=$(dirname "$0")
dir=$(mktemp -d)
export XDG_RUNTIME_DIR=$dir HOME=$dir
unset DISPLAY
players= recorders=
cleanup() {
    # shellcheck disable=SC2086
    [ -z "$recorders$players" ] || kill $recorders $players 2>/dev/null || true
    "$here/../support/soundserver.sh" stop "$dir/server" || true
    rm -rf "$dir"
}
trap cleanup EXIT
status=0
"$here/../support/soundserver.sh" start "$dir/server" sink_name=kelvara_test rate=44100 || status=$?
[ $status -eq 0 ] || exit $status
export PULSE_SERVER=unix:$dir/server/pulse/native
# Waits until "$@" succeeds, polling, for at most $2 tenths of a second; says what it waited on.
wait_until() {
    what=$1 tenths=$2
    shift 2
    i=0
    until "$@"; do
        i=$((i + 1))
        [ $i -lt "$tenths" ] || { echo "timed out waiting for $what" >&2; exit 1; }
        sleep 0.1
    done
}
pactl load-module module-null-sink sink_name=kelvara_reference channels=1 rate=44100 >/dev/null
# The program plays to the default sink.
pactl set-default-sink kelvara_test
wait_until "kelvara_test to be the default sink" 600 sh -c 'pactl info | grep -qx "Default Sink: kelvara_test"'
# Whether FILE holds at least N bytes.
holds() { [ "$(wc -c <"$1")" -ge "$2" ]; }
# Silence played all along keeps the sink running: an idle null sink's monitor records nothing, and
# then loses the start of the first sound. The reference sink gets the same, and the reference plays
# as the program plays, so that a stall that empties the one empties the other.
for sink in kelvara_test kelvara_reference; do
    pacat -p -d $sink --format=s16le --rate=44100 --channels=1 --latency-msec=20 </dev/zero &
    players="$players $!"
done
"$check" --play-reference kelvara_reference &
reference=$!
players="$players $reference"
pacat -r -d kelvara_test.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 >"$dir/recording.raw" &
recorders=$!
pacat -r -d kelvara_reference.monitor --format=s16le --rate=44100 --channels=1 --latency-msec=20 >"$dir/reference.raw" &
recorders="$recorders $!"
# Both recordings running (44100 Hz x 4 bytes a second: 8820 bytes are 50 ms) before the play starts.
wait_until "the recording to start" 600 holds "$dir/recording.raw" 8820
wait_until "the reference's recording to start" 600 holds "$dir/reference.raw" 4410
KELVARA_SOUND_CHART=${KELVARA_SOUND_DRIVE:-}$dir/chart.txt "$@" playsThroughTheSoundServer &
program=$!
stalls=${KELVARA_SOUND_STALLS:-}
case $stalls in
    '') ;;
    machine) stopped="$program $reference" ;;
    program) stopped=$program ;;
    *) echo "KELVARA_SOUND_STALLS is machine or program, not $stalls" >&2; exit 2 ;;
esac
if [ -n "$stalls" ]; then
    while kill -0 "$program" 2>/dev/null; do
        sleep 1.5
        # shellcheck disable=SC2086
        kill -STOP $stopped 2>/dev/null || true
        sleep 0.3
        # shellcheck disable=SC2086
        kill -CONT $stopped 2>/dev/null || true
    done
fi
wait "$program"
# The command returns when the program says the play has ended; the recording goes on for another
# second of sound, however long the busy machine takes to deliver it.
ended=$(wc -c <"$dir/recording.raw")
wait_until "a second more of the recording after the play" 600 holds "$dir/recording.raw" $((ended + 176400))
# shellcheck disable=SC2086
kill $recorders
for pid in $recorders; do wait "$pid" 2>/dev/null || true; done
# shellcheck disable=SC2086
kill $players 2>/dev/null || true
recorders= players=
cat "$dir/chart.txt"
if [ "$stalls" = program ]; then
    status=0
    "$check" "$dir/chart.txt" "$dir/recording.raw" "$dir/reference.raw" >"$dir/check.txt" || status=$?
    cat "$dir/check.txt"
    if [ $status -ne 1 ] || ! grep -q "NOT in the reference" "$dir/check.txt"; then
        echo "FAIL: the check did not fail on the program's own dropouts" >&2
        exit 1
    fi
    echo "the check failed on the program's own dropouts, as it must"
    exit 0
fi
"$check" "$dir/chart.txt" "$dir/recording.raw" "$dir/reference.raw" "${KELVARA_SOUND_ALLOWED:-0}"
