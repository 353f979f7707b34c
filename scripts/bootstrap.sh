#!/usr/bin/env bash
# bootstrap.sh [--list] [build|test|bench|package|windows|fuzz]...
# Installs the Debian packages that building and running the program need, and with each argument
# those of that use as well. Does nothing when all of them are present; says what it installs.
# --list only prints the missing ones, one a line. On a system other than Debian it installs nothing
# and says what building needs.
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
        pulseaudio pulseaudio-utils
      )
      ;;
    *)
      echo "bootstrap: unknown use '$use'" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ -n $list_only ]]; then
  [[ ${#missing[@]} -eq 0 ]] || printf '%s\n' "${missing[@]}"
  exit 0
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
  if ! sudo -n true 2>/dev/null && [[ ! -t 0 ]]; then
    echo "bootstrap: installing ${missing[*]} needs root: run this as root, or with sudo from a terminal" >&2
    exit 1
  fi
fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# apt waits for another apt or dpkg (another bootstrap, an unattended upgrade) instead of failing.
apt_wait=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${apt_wait[@]}" update -q
"${sudo[@]}" apt-get "${apt_wait[@]}" install -y -q "${missing[@]}"
