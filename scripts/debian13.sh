#!/usr/bin/env bash
# debian13.sh COMMAND [ARGS...]   or   debian13.sh --prepare
# Runs COMMAND in the project's folder on Debian 13. On Debian 13 or newer (testing and sid too)
# that is this machine.
# Elsewhere (Debian 12) it is a Debian 13 system that this script makes once per machine with
# debootstrap from the machine's own Debian archive, under ${XDG_CACHE_HOME:-~/.cache}/kelvara, with
# the packages that scripts/bootstrap.sh names for testing; the system is brought up to date whenever
# that script changes. COMMAND runs there as the calling user, with the project's folder at the same
# path, a /tmp of its own, and nothing left running when it ends. Needs root (or sudo) for the
# system's mounts. --prepare only makes the system ready: `make test` starts it at once in the
# background, since making it mostly waits on downloads while the first builds use the cores.
set -euo pipefail

project=$(cd "$(dirname "$0")/.." && pwd)
if [[ $("$project/scripts/system.sh") != debian12 ]]; then
  [[ ${1:-} == --prepare ]] && exit 0
  exec "$@"
fi
. /etc/os-release

say() { echo "debian13: $*" >&2; }
sudo=()
# Without a terminal (in the background) sudo must not ask: it fails at once instead.
[[ $(id -u) -eq 0 ]] || { [[ -t 0 ]] && sudo=(sudo) || sudo=(sudo -n); }
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kelvara
system=$cache/debian-13
# The system holds what this stamp names: a change of the bootstrap's package lists refreshes it.
stamp_text="bootstrap $(sha256sum "$project/scripts/bootstrap.sh" | cut -c1-16)"

# The settings the builds and the suites read reach the system; sudo would drop them, so they are
# handed over as arguments.
settings=()
for name in CI JOBS TEST_JOBS FUZZ_SECONDS CTEST_PARALLEL_LEVEL CTEST_OUTPUT_ON_FAILURE $(compgen -e KELVARA_); do
  if [[ -n ${!name+set} ]]; then settings+=("$name=${!name}"); fi
done
# The proxies too, for debootstrap, the system's apt and Qt's source download.
. "$project/scripts/proxy.sh"
settings+=("${proxy_env[@]}")

# Runs a command as root inside the system, in a mount and process namespace of its own: its mounts
# vanish with it, and so does every process it leaves running. unshare ignores SIGTERM, and sudo
# only passes signals on: the namespace also ends when the process that called it is killed.
enter() {
  "${sudo[@]}" setpriv --pdeathsig KILL -- unshare --mount --pid --fork --kill-child --propagation private -- /bin/bash -euc '
    system=$1 project=$2 user=$3 home=$4 count=$5
    shift 5
    settings=("${@:1:count}")
    shift "$count"
    mount -t proc proc "$system/proc"
    mount --rbind /sys "$system/sys"
    mount --rbind /dev "$system/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$system/tmp"
    mkdir -p "$system$project"
    mount --bind "$project" "$system$project"
    cp -L /etc/resolv.conf "$system/etc/resolv.conf"
    cd "$system$project"
    # Not exec: this shell, root and the first process of the namespace, ends it when it is killed
    # (the command, running as the user, could not be told its parent died).
    chroot --userspec="$user" "$system" /usr/bin/env -i HOME="$home" USER="${home##*/}" \
      PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 TERM="${TERM:-dumb}" \
      "${settings[@]}" /bin/bash -c "cd \"\$0\" && exec \"\$@\"" "$project" "$@"
  ' enter "$system" "$project" "$1" "$2" "${#settings[@]}" "${settings[@]}" "${@:3}"
}

# A machine id of its own, made here: the system has no /proc mounted to make one from.
machine_id() {
  tr -d '-' </proc/sys/kernel/random/uuid | "${sudo[@]}" tee "$1/etc/machine-id" >/dev/null
}

mkdir -p "$cache"
exec 8>"$cache/debian-13.lock"
flock 8 # one maker at a time; a second caller waits and then finds the system ready

if [[ ! -f $system/etc/kelvara-system ]]; then
  command -v debootstrap >/dev/null || "$project/scripts/bootstrap.sh" windows
  mirror=$("$project/scripts/apt-sources.py" deb "$VERSION_CODENAME" trixie |
           awk '/^URIs:/ { uri = $2 } /^Suites:/ && / trixie( |$)/ { print uri; exit }')
  [[ -n $mirror ]] || { say "apt reads no Debian archive for $VERSION_CODENAME here"; exit 1; }
  say "making a Debian 13 system in $system (once per machine; docs/building.md says how long)"
  "${sudo[@]}" rm -rf "$system.new"
  "${sudo[@]}" env "${proxy_env[@]}" debootstrap --variant=minbase trixie "$system.new" "$mirror" >"$cache/debian-13.log" 2>&1 ||
    { tail -20 "$cache/debian-13.log" >&2; say "debootstrap failed; its log is $cache/debian-13.log"; exit 1; }
  "$project/scripts/apt-sources.py" deb "$VERSION_CODENAME" trixie |
    "${sudo[@]}" tee "$system.new/etc/apt/sources.list.d/debian.sources" >/dev/null
  "${sudo[@]}" rm -f "$system.new/etc/apt/sources.list"
  # D-Bus needs a machine id to start.
  machine_id "$system.new"
  echo "trixie" | "${sudo[@]}" tee "$system.new/etc/kelvara-system" >/dev/null
  "${sudo[@]}" rm -rf "$system"
  "${sudo[@]}" mv "$system.new" "$system"
fi

# A system made before its machine id was made here may have an empty one: mended in place.
[[ -s $system/etc/machine-id ]] || machine_id "$system"

user=$(id -u):$(id -g)
home=/root
if [[ $(id -u) -ne 0 ]]; then
  home=/home/$(id -un)
  "${sudo[@]}" mkdir -p "$system$home"
  "${sudo[@]}" chown "$user" "$system$home"
  # The system's own user list names the calling user too: D-Bus, for one, will not start for a
  # user it cannot look up.
  grep -q "^[^:]*:[^:]*:$(id -u):" "$system/etc/passwd" ||
    echo "$(id -un):x:$(id -u):$(id -g)::$home:/bin/bash" | "${sudo[@]}" tee -a "$system/etc/passwd" >/dev/null
  grep -q "^[^:]*:[^:]*:$(id -g):" "$system/etc/group" ||
    echo "$(id -gn):x:$(id -g):" | "${sudo[@]}" tee -a "$system/etc/group" >/dev/null
fi

# apt's own proxy setting reaches the system's apt as it is, per-host exceptions included.
proxy_conf=$system/etc/apt/apt.conf.d/80kelvara-proxy
apt_proxies=$(apt-config dump 2>/dev/null | grep -E '^Acquire::[^:]+::Proxy' || true)
if [[ -n $apt_proxies ]]; then
  [[ $(cat "$proxy_conf" 2>/dev/null) == "$apt_proxies" ]] ||
    echo "$apt_proxies" | "${sudo[@]}" tee "$proxy_conf" >/dev/null
elif [[ -e $proxy_conf ]]; then
  "${sudo[@]}" rm -f "$proxy_conf"
fi

if [[ $(cat "$system/kelvara-packages" 2>/dev/null) != "$stamp_text" ]]; then
  say "installing the test packages in the Debian 13 system"
  # dpkg first finishes what a stopped refresh left half done.
  enter 0:0 /root /bin/sh -c 'export DEBIAN_FRONTEND=noninteractive; dpkg --configure -a &&
    apt-get update -q && apt-get upgrade -y -q' \
    >"$cache/debian-13-packages.log" 2>&1 || { tail -20 "$cache/debian-13-packages.log" >&2; exit 1; }
  enter 0:0 /root scripts/bootstrap.sh test windows package bench fuzz \
    >>"$cache/debian-13-packages.log" 2>&1 || { tail -20 "$cache/debian-13-packages.log" >&2; exit 1; }
  echo "$stamp_text" | "${sudo[@]}" tee "$system/kelvara-packages" >/dev/null
fi

flock -u 8
[[ ${1:-} == --prepare ]] && exit 0
enter "$user" "$home" "$@"
