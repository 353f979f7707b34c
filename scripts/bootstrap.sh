#!/usr/bin/env bash
# bootstrap.sh [build|test|bench|package|windows|fuzz]...
# Installs the Debian packages that building and running the program need, and with each argument
# those of that use as well. Does nothing when all of them are present; says what it installs.
set -euo pipefail

# Building and running; python3 runs the build's generators (the embedded icons).
packages=(
  cmake ninja-build g++ make pkg-config python3
  qt6-base-dev qt6-qpa-plugins libgl-dev
  fonts-liberation2
)
# The Windows build's tools. On Debian before 13 it is made in a Debian 13 system of its own
# (scripts/debian13.sh), which needs only debootstrap here.
windows=(g++-mingw-w64-x86-64-posix wine64 nsis patch dpkg-dev file)
. /etc/os-release
[[ $ID == debian && ${VERSION_ID%%.*} -lt 13 ]] && windows=(debootstrap)
# clang with libFuzzer's runtime, in whichever version the system calls its clang.
fuzzing=(clang libclang-rt-dev)
# make run without a display: a virtual one, a screenshot, a click on Quit.
headless=(xvfb xauth x11-utils xdotool imagemagick)
[[ -n "${DISPLAY:-}" ]] || packages+=("${headless[@]}")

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

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
