#!/usr/bin/env bash
# background.sh --owner PID --log FILE --what TEXT [--root] -- COMMAND [ARGS...]
# Starts COMMAND (TEXT says what it does) in the background for the make whose pid is PID (a recipe
# passes $$PPID), with its output in FILE, and returns at once. The work belongs to that make: when the make ends, by failure
# or interruption, while COMMAND still runs, COMMAND is stopped, with its whole process group, and
# the log is named; when COMMAND fails, the log is named at once. With --root, COMMAND calls sudo:
# sudo asks for a password here, in the foreground, before the work starts, and the background only
# uses sudo without a password (kept valid while it runs); without a terminal to ask on, it says
# that it needs root or sudo without a password, and stops. All of COMMAND runs at the lowest CPU
# priority and idle I/O priority, so the make's own steps keep the cores. One such work at a time per
# FILE: while another make's runs, this one says so and fails, leaving that one's log alone.
set -euo pipefail

owner= log= root= what=
while [[ $# -gt 0 ]]; do
  case $1 in
    --owner) owner=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    --what) what=$2; shift 2 ;;
    --root) root=1; shift ;;
    --) shift; break ;;
    *) echo "background: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ -n $owner && -n $log && $# -gt 0 ]] || { echo "background: --owner PID --log FILE --what TEXT -- COMMAND" >&2; exit 2; }
what=${what:-$*}
say() { echo "background: $*" >&2; }

keep_sudo=
if [[ -n $root && $(id -u) -ne 0 ]]; then
  if ! sudo -n true 2>/dev/null; then
    if [[ -t 0 ]]; then
      say "$what needs root; sudo asks once, now"
      sudo -v
    else
      say "$what needs root: run as root, or with sudo that needs no password"
      exit 1
    fi
  fi
  keep_sudo=1
fi

mkdir -p "$(dirname "$log")"
# The lock is held by the work and its watcher, so until both have ended; one stopped by its make
# ends within seconds.
exec 9>"$log.lock"
if ! flock -w 15 9; then
  say "another make in this folder is running $what (its log: $log); wait for it to end, or end it"
  exit 1
fi
status=$log.status
rm -f "$status"
priority=(nice -n 19)
command -v ionice >/dev/null && priority+=(ionice -c3 -t)
# A process group of its own, in the same session: stopping it reaches all of COMMAND, and sudo's
# remembered password, which is held per terminal, stays valid.
set -m
(
  keeper=
  if [[ -n $keep_sudo ]]; then
    while sleep 60; do sudo -n -v 2>/dev/null || true; done &
    keeper=$!
  fi
  rc=0
  "${priority[@]}" "$@" || rc=$?
  [[ -z $keeper ]] || kill "$keeper" 2>/dev/null || true
  echo "$rc" >"$status"
) </dev/null >"$log" 2>&1 &
job=$!
set +m
echo "$job" >"$log.pid"

# The make counts as ended once it has exited, before its parent has collected it.
running() {
  local stat
  read -r stat 2>/dev/null <"/proc/$owner/stat" || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != [ZX] ]]
}

# The watcher: reports a failure at once, and stops the work when its make has ended first. It stays
# in the make's process group, whose signals from the terminal (Ctrl+C, a closed terminal or lost
# ssh session) and whose kill it outlives, to end the work, which has a group of its own.
(
  trap '' HUP INT TERM QUIT
  while running && [[ ! -f $status ]]; do sleep 1; done
  if [[ -f $status ]]; then
    rc=$(cat "$status")
    [[ $rc == 0 ]] || say "$what failed (exit $rc); its log: $log"
    exit 0
  fi
  kill -TERM -- "-$job" 2>/dev/null || exit 0
  for _ in $(seq 20); do
    kill -0 -- "-$job" 2>/dev/null || break
    sleep 0.5
  done
  kill -KILL -- "-$job" 2>/dev/null || true
  say "make ended before $what was done: stopped it; its log: $log"
) </dev/null >/dev/null &
disown -a
