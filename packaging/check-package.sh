#!/usr/bin/env bash
# The package test: installs the built program into a temporary root, then packs it as a .deb and
# unpacks that into another one, and checks both trees: exactly the expected files, each in its
# standard place and of the right kind, the menu entry and the metainfo accepted by their
# validators, the package's dependencies worked out from the binary, and the package accepted by
# lintian without an error or a warning.
# Usage: check-package.sh <build dir> <application id>
set -euo pipefail

build=$1
id=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expected_files() {
  printf '%s\n' \
    usr/bin/kelvara \
    "usr/share/applications/$id.desktop" \
    "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/16x16/apps/$id.png" \
    "usr/share/icons/hicolor/32x32/apps/$id.png" \
    "usr/share/icons/hicolor/48x48/apps/$id.png" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" \
    usr/share/man/man1/kelvara.1.gz \
    usr/share/doc/kelvara/changelog.gz \
    usr/share/doc/kelvara/copyright | sort
}

# check_tree <label> <root>
check_tree() {
  local label=$1 root=$2
  local found
  found=$(cd "$root" && find . -type f -printf '%P\n' | sort)
  if [[ "$found" != "$(expected_files)" ]]; then
    fail "$label: files differ from the expected ones (< expected, > found):"
    diff <(expected_files) <(echo "$found") >&2 || true
    return
  fi

  [[ -x "$root/usr/bin/kelvara" ]] || fail "$label: the program is not executable"
  file -b "$root/usr/bin/kelvara" | grep -q '^ELF' || fail "$label: the program is not an ELF binary"
  for size in 16 32 48; do
    file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" \
      | grep -q "^PNG image data, $size x $size," || fail "$label: the ${size}x${size} icon is not a $size-pixel PNG"
  done
  file -b "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" | grep -q '^SVG' \
    || fail "$label: the scalable icon is not an SVG"

  local entry="$root/usr/share/applications/$id.desktop"
  desktop-file-validate "$entry" || fail "$label: desktop-file-validate rejects the menu entry"
  # The entry must start the installed program and show the installed icon.
  grep -qx 'Exec=kelvara' "$entry" || fail "$label: the menu entry does not run kelvara"
  grep -qx "Icon=$id" "$entry" || fail "$label: the menu entry does not name the icon $id"
  grep -qx 'Name=Kelvara' "$entry" || fail "$label: the menu entry is not named Kelvara"

  appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "$label: appstreamcli rejects the metainfo"
}

echo "== install into a temporary root"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
check_tree install "$work/root"

echo "== pack and unpack the .deb"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
debs=("$work"/pkg/*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { fail "cpack made no single .deb"; exit 1; }
deb=${debs[0]}

[[ "$(dpkg-deb -f "$deb" Package)" == kelvara ]] || fail "the package is not named kelvara"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
# The packages that hold the libraries here, as dpkg knows them (Debian 13 calls Qt Core's
# libqt6core6t64, Debian 12 libqt6core6).
owners_of() {
  local library multiarch
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  for library in "$@"; do
    dpkg -S "*/$multiarch/$library" | cut -d: -f1 | sort -u
  done
}
for package in $(owners_of libQt6Core.so.6 libQt6Gui.so.6 libQt6Widgets.so.6 libc.so.6 libstdc++.so.6); do
  grep -qxF "$package" <<<"$depends_names" || fail "Depends does not name $package"
done
# The platform plugins the program is shown by: X11's in a package it depends on, Wayland's in the
# one it recommends; nothing else is named.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
[[ $recommends == qt6-wayland ]] || fail "Recommends is not exactly qt6-wayland"
for plugin in xcb:"$depends_names" wayland-generic:qt6-wayland; do
  owner=$(owners_of "qt6/plugins/platforms/libq${plugin%%:*}.so")
  grep -qxF "$owner" <<<"${plugin#*:}" || fail "the package neither depends on nor recommends $owner (libq${plugin%%:*}.so)"
done
grep -qxF qt6-qpa-plugins <<<"$depends_names" && fail "Depends names qt6-qpa-plugins, which holds only the VNC and touch plugins"
# Everything in the archive belongs to root, as dpkg would install it.
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
[[ "$owners" == root/root ]] || fail "the archive holds files not owned by root: $owners"
dpkg-deb -x "$deb" "$work/deb"
check_tree deb "$work/deb"

echo "== lintian"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian finds errors or warnings in the package"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package test passed"
