#!/usr/bin/env bash
# Start-up time and peak memory of the program against a bare Qt window, on one virtual X display.
#
# Time: the program's own main(), the bare window, and the bare window with one line of text, each
# built with the first-paint probe, are started in turn; each prints the moment its chart image has
# first been painted, and the time from exec to then is taken. Memory: the same three as built
# without the probe, in turn under /usr/bin/time -v, each ended once its image shows on the screen.
# Every run gets a fresh settings folder. Prints the medians and the ratios to the bare window.
#
# Usage: bench/startup.sh [build-dir]     ROUNDS=n sets the number of runs of each (20).
set -euo pipefail

build=${1:-build}
rounds=${ROUNDS:-20}
# Each program: a name, the build with the probe, the build as shipped, its window title.
names=("kelvara" "bare window" "bare + text")
probes=("$build/bench/kelvara_probe" "$build/bench/kelvara_bare_probe" "$build/bench/kelvara_bare_text_probe")
plains=("$build/kelvara" "$build/bench/kelvara_bare" "$build/bench/kelvara_bare_text")
titles=("$(cat "$build/program-title")" "Bare window" "Bare window")

for file in "${probes[@]}" "${plains[@]}" /usr/bin/time; do
  [[ -x "$file" ]] || { echo "startup: $file is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
running=
cleanup() {
  if [[ -n "$running" ]]; then
    pkill -TERM -P "$running" 2>/dev/null || true
    kill "$running" 2>/dev/null || true
  fi
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and names it once it is ready, so no other virtual display
# started at the same moment can take ours. Without -noreset it would reset whenever the last program
# left, refusing the next one for a moment.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [[ -s "$work/display" ]] && break
  sleep 0.05
done
[[ -s "$work/display" ]] || { echo "startup: the virtual display did not start" >&2; exit 1; }
export DISPLAY=":$(<"$work/display")" QT_QPA_PLATFORM=xcb

# Microseconds from exec to the first painted chart image of a program built with the probe.
startup_us() {
  local config t0 t1
  config=$(mktemp -d "$work/config.XXXXXX")
  if ! XDG_CONFIG_HOME="$config" timeout 20 bash -c 'printf "%s\n" "$EPOCHREALTIME" >&3; exec "$0"' "$1" \
      3>"$work/t0" 2>"$work/stderr"; then
    echo "startup: $1 failed" >&2
    cat "$work/stderr" >&2
    return 1
  fi
  t0=$(<"$work/t0")
  t0=${t0/[.,]/}
  t1=$(sed -n 's/^painted \([0-9]*\)$/\1/p' "$work/stderr" | head -n 1)
  [[ -n "$t1" ]] || { echo "startup: $1 printed no paint time" >&2; return 1; }
  rm -rf "$config"
  echo $((t1 - t0))
}

# Peak resident set in kB of a program run until its window shows the image: black near the top
# left of the image, and the window's own background below and left of it.
read -r _ chart_left chart_top _ chart_height < <(grep '^chart ' "$build/program-geometry")
image_pixel="$((chart_left + 5)),$((chart_top + 5))"
background_pixel="$((chart_left - 12)),$((chart_top + chart_height + 21))"
peak_rss_kb() {
  local command=$1 title=$2 config window="" shown="" seen=""
  config=$(mktemp -d "$work/config.XXXXXX")
  XDG_CONFIG_HOME="$config" /usr/bin/time -v -o "$work/rss" "$command" >/dev/null 2>"$work/stderr" &
  running=$!
  for _ in $(seq 200); do
    if [[ -z "$window" ]]; then
      window=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    fi
    if [[ -n "$window" ]]; then
      import -window "$window" "$work/shot.ppm" 2>/dev/null || true
      seen=$(convert "$work/shot.ppm" -depth 8 -format "%[hex:p{$image_pixel}] %[hex:p{$background_pixel}]" info: 2>/dev/null || true)
      if [[ "$seen" == 000000\ * && "$seen" != *\ 000000 ]]; then
        shown=yes
        break
      fi
    fi
    sleep 0.05
  done
  # The program under /usr/bin/time; ending it lets time report.
  pkill -TERM -P "$running" || true
  wait "$running" || true
  running=
  rm -rf "$config"
  if [[ -z "$shown" ]]; then
    echo "startup: $command never showed its image (window '$window', pixels '$seen')" >&2
    cat "$work/stderr" "$work/rss" >&2
    kill -0 "$xvfb" 2>/dev/null || echo "startup: the virtual display has ended" >&2
    cat "$work/xvfb.log" >&2
    ss -xlp | grep "X11-unix/X${DISPLAY#:} " >&2 || true
    return 1
  fi
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): \([0-9]*\)$/\1/p' "$work/rss"
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

range() {
  sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo, hi }'
}

# One run of each first, so that all start from a warm file cache.
for probe in "${probes[@]}"; do
  startup_us "$probe" >/dev/null
done

count=${#names[@]}
for ((round = 0; round < rounds; ++round)); do
  # Rotate which one goes first, so that none always follows the same other.
  for ((k = 0; k < count; ++k)); do
    i=$(((round + k) % count))
    startup_us "${probes[i]}" >>"$work/us.$i"
  done
  for ((k = 0; k < count; ++k)); do
    i=$(((round + k) % count))
    peak_rss_kb "${plains[i]}" "${titles[i]}" >>"$work/kb.$i"
  done
done

# report <title> <unit> <divisor> <target> <file prefix>: the medians, and each ratio to the bare
# window; the first row is held to the target.
report() {
  local title=$1 unit=$2 divisor=$3 target=$4 prefix=$5 i
  printf '%s, median of %d runs each (min ... max)\n' "$title" "$rounds"
  for ((i = 0; i < count; ++i)); do
    echo "${names[i]}|$(median <"$work/$prefix.$i")|$(range <"$work/$prefix.$i")"
  done | awk -F'|' -v unit="$unit" -v divisor="$divisor" -v target="$target" '
    { name[NR] = $1; med[NR] = $2; split($3, r, " "); lo[NR] = r[1]; hi[NR] = r[2] }
    END {
      for (i = 1; i <= NR; ++i)
        printf "  %-12s %8.1f %s  (%.1f ... %.1f)   %.2f x bare window\n", name[i], med[i] / divisor, unit,
               lo[i] / divisor, hi[i] / divisor, med[i] / med[2]
      ratio = med[1] / med[2]
      printf "  target: %s within %.2f x bare window: %s\n", name[1], target, ratio <= target ? "met" : "NOT met"
    }'
}

echo
report "Start-up, exec to first painted chart" ms 1000 1.3 us
report "Peak resident memory" MB 1024 1.1 kb
