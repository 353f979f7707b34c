#!/usr/bin/env bash
# build-windows.sh [BUILD_DIR] [NATIVE_BUILD_DIR] [CMAKE_ARGS...]
# Kelvara for 64-bit Windows: Qt for Windows (built once per machine), the program cross-built
# against it with mingw-w64, then in BUILD_DIR one zip (kelvara-<version>-win64.zip: a folder with
# kelvara.exe and everything it needs, stripped) and an installer (kelvara-<version>-win64-setup.exe).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-windows}
native=${2:-build}
shift $(($# > 2 ? 2 : $#))
mkdir -p "$build"
build=$(cd "$build" && pwd)
native=$(mkdir -p "$native" && cd "$native" && pwd)

qt=$("$root/scripts/build-qt-windows.sh" | tail -n 1)

# Configured on every run, so the arguments of this run apply (a configure of a built folder is quick).
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DKELVARA_QT_WINDOWS_PREFIX="$qt" -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DKELVARA_BUILD_BENCH=OFF \
  -DKELVARA_NATIVE_BUILD_DIR="$native" "$@"
cmake --build "$build" -j "${JOBS:-$(nproc)}"

version=$(cat "$build/program-version")
name=kelvara-$version-win64
stage=$build/package/$name
rm -rf "$build/package"
cmake --install "$build" --prefix "$stage" >/dev/null
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

rm -f "$build/$name.zip"
(cd "$build/package" && cmake -E tar cf "$build/$name.zip" --format=zip "$name")

# The installer's file lists: what it installs, and what its uninstaller removes, deepest first.
files=$build/package/files.nsh
unfiles=$build/package/unfiles.nsh
: >"$files"
: >"$unfiles"
(cd "$stage" && find . -type d | sort) | while read -r dir; do
  rel=${dir#./}
  [[ $dir == . ]] && out='$INSTDIR' || out="\$INSTDIR\\${rel//\//\\}"
  echo "SetOutPath \"$out\"" >>"$files"
  find "$stage/$rel" -maxdepth 1 -type f | sort | while read -r f; do
    echo "File \"$f\"" >>"$files"
    echo "Delete \"$out\\$(basename "$f")\"" >>"$unfiles"
  done
done
(cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
  rel=${dir#./}
  echo "RMDir \"\$INSTDIR\\${rel//\//\\}\"" >>"$unfiles"
done
echo 'SetOutPath "$INSTDIR"' >>"$files"
size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -NOCD "-DSTAGE=$stage" "-DFILES=$files" "-DUNFILES=$unfiles" "-DICON=$build/app/kelvara.ico" \
  "-DSIZE_KB=$size_kb" "-DOUTFILE=$build/$name-setup.exe" "$build/kelvara.nsi"

echo "windows: $build/$name.zip ($(du -h "$build/$name.zip" | cut -f1)), $build/$name-setup.exe ($(du -h "$build/$name-setup.exe" | cut -f1))"
