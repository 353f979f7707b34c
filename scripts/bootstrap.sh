#!/usr/bin/env bash
# bootstrap.sh [--list] [build|test|bench|package|windows|fuzz]...
# Installs the Debian packages that building and running the program need, and with each argument
# those of that use as well. Does nothing when all of them are present; says what it installs.
# --list only prints the missing ones, one a line. On a system other than Debian it installs nothing
# and says what building needs. It never removes a package: where one it would install would remove
# one of the machine's, it takes another that serves the same purpose, and where there is none it
# stops before installing anything and says which packages are in the way.
set -euo pipefail
here=$(dirname "$0")
list_only=
[[ ${1:-} == --list ]] && { list_only=1; shift; }

# Building and running; python3 runs the build's generators (the embedded icons).
packages=(
  cmake ninja-build g++ make pkg-config python3
  qt6-base-dev qt6-qpa-plugins libgl-dev libpulse-dev
  fonts-liberation2
)
# The Windows build's tools. On Debian before 13 it is made in a Debian 13 system of its own
# (scripts/debian13.sh), which needs only debootstrap here.
windows=(g++-mingw-w64-x86-64-posix wine64 nsis patch dpkg-dev file)
system=$("$here/system.sh")
[[ $system == debian12 ]] && windows=(debootstrap)
# clang with libFuzzer's runtime, in whichever version the system calls its clang.
fuzzing=(clang libclang-rt-dev)
# make run without a display: a virtual one, a screenshot, a click on Quit.
headless=(xvfb xauth x11-utils xdotool imagemagick)
[[ -n "${DISPLAY:-}" ]] || packages+=("${headless[@]}")
# Groups of alternatives, "a b|c": the first alternative the machine has serves, or else the first
# that installs without removing a package.
choices=()

case $system in
  other | old)
    name=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}")
    if [[ $system == old ]]; then
      echo "bootstrap: ${name:-this system} is older than Debian 12, the oldest Debian this builds on (Qt 6.4)" >&2
      exit 1
    fi
    echo "bootstrap: ${name:-this system} is not Debian, so nothing is installed here. Install from its own packages:" \
      "Qt 6.4 or newer (Core, Gui, Widgets; Test for the tests), CMake 3.25 or newer, Ninja and a C++20 compiler" \
      "(GCC 12 or newer, or clang); make test needs Debian's test tools as well (docs/building.md)" >&2
    for tool in cmake ninja c++; do
      command -v $tool >/dev/null || { echo "bootstrap: $tool is missing" >&2; exit 1; }
    done
    exit 0
    ;;
esac

for use in "$@"; do
  case $use in
    build) ;;
    package) packages+=(dpkg-dev file) ;;
    bench) packages+=(libbenchmark-dev time procps "${headless[@]}") ;;
    fuzz) packages+=("${fuzzing[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    test)
      packages+=(
        libgtest-dev libgmock-dev googletest libbenchmark-dev
        "${headless[@]}" time procps
        "${windows[@]}"
        desktop-file-utils appstream dpkg-dev file lintian clang-format locales
        "${fuzzing[@]}"
        dbus at-spi2-core python3-pyatspi gir1.2-gtk-3.0
        orca speech-dispatcher speech-dispatcher-espeak-ng openbox
        sway grim qt6-wayland
        pulseaudio-utils
      )
      # The sound tests' private sound server (tests/support/soundserver.sh): PipeWire where it
      # serves the desktop, whose pipewire-audio conflicts with PulseAudio.
      choices+=("pulseaudio|pipewire-pulse wireplumber")
      ;;
    *)
      echo "bootstrap: unknown use '$use'" >&2
      exit 2
      ;;
  esac
done

installed() {
  local p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || return 1
  done
}
missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  installed "$p" || missing+=("$p")
done
open_choices=()
for choice in "${choices[@]}"; do
  IFS='|' read -ra alternatives <<<"$choice"
  for alternative in "${alternatives[@]}"; do
    # shellcheck disable=SC2086 # an alternative is a list of packages
    installed $alternative && continue 2
  done
  open_choices+=("$choice")
done
[[ ${#missing[@]} -eq 0 && ${#open_choices[@]} -eq 0 ]] && exit 0

# What apt would remove to install the packages named, one a line, from its simulation; nothing is
# changed, and no root is needed. Fails, with apt's message, when apt cannot install them at all.
removals() {
  local out
  out=$(apt-get -s -q -o Debug::NoLocking=1 install "$@" 2>&1) || { echo "$out" | grep -E '^(E:|  )' >&2; return 1; }
  echo "$out" | awk '/^Remv / { print $2 }'
}

# Each open choice becomes the first alternative that installs beside the rest without removing
# anything; a choice with none is left in unresolved. Before apt has package lists (--list on a new
# machine) that cannot be known: the first alternative then stands for it.
unresolved=()
choose() {
  local choice alternative
  for choice in "${open_choices[@]}"; do
    IFS='|' read -ra alternatives <<<"$choice"
    for alternative in "${alternatives[@]}"; do
      # shellcheck disable=SC2086 # an alternative is a list of packages
      if removed=$(removals "${missing[@]}" $alternative 2>/dev/null) && [[ -z $removed ]]; then
        missing+=($alternative)
        continue 2
      fi
    done
    unresolved+=("$choice")
  done
}

if [[ -n $list_only ]]; then
  choose
  for choice in "${unresolved[@]}"; do missing+=(${choice%%|*}); done
  [[ ${#missing[@]} -eq 0 ]] || printf '%s\n' "${missing[@]}"
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
  if ! sudo -n true 2>/dev/null && [[ ! -t 0 ]]; then
    echo "bootstrap: installing ${missing[*]} ${open_choices[*]//|/ or } needs root: run this as root, or with sudo from a terminal" >&2
    exit 1
  fi
fi
# sudo keeps no variable of the caller's: debconf's frontend and the proxies are handed over, so
# debconf never stops to ask and apt downloads as the user's own programs do.
. "$here/proxy.sh"
as_root=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${proxy_env[@]}")
# apt waits for another apt or dpkg (another bootstrap, an unattended upgrade) instead of failing.
apt_wait=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${apt_wait[@]}" update -q

choose
# A package that would remove one of the machine's, alone or as every alternative of a choice, is
# named with what it would remove, and nothing is installed.
removed=$(removals "${missing[@]}") || exit 1
if [[ -n $removed || ${#unresolved[@]} -gt 0 ]]; then
  [[ -z $removed ]] || echo "bootstrap: installing ${missing[*]} would remove $(echo $removed)" >&2
  for p in "${missing[@]}" "${unresolved[@]}"; do
    IFS='|' read -ra alternatives <<<"$p"
    for alternative in "${alternatives[@]}"; do
      # shellcheck disable=SC2086
      gone=$(removals $alternative 2>/dev/null | paste -sd' ') || continue
      [[ -z $gone ]] || echo "bootstrap: installing $alternative would remove $gone" >&2
    done
  done
  echo "bootstrap: nothing was installed, since this set-up removes no package. If the machine can do" \
    "without the packages named last, remove them yourself; or install those named first yourself with" \
    "apt, which asks before it removes anything; then run this again" >&2
  exit 1
fi
echo "bootstrap: installing ${missing[*]}"
# --no-remove: should apt still want to remove something here, it stops instead.
"${as_root[@]}" apt-get "${apt_wait[@]}" install -y -q --no-remove "${missing[@]}"
