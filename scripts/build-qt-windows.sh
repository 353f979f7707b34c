#!/usr/bin/env bash
# Builds Qt for Windows (Core, Gui, Widgets, Test and the windows platform plugin, shared) once per
# machine from Debian's own source package of the host's Qt, in the revision installed here, with
# mingw-w64 and the host Qt's tools. Needs Qt 6.8 (Debian 13): the patches are written for it. A
# complete, checked cache is reused; a new revision of the host's Qt builds anew.
# Prints the Qt prefix on its last line.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kelvara
debian_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev) # e.g. 6.8.2+dfsg-9+deb13u2
upstream=${debian_version%%+*}
prefix=$cache/qt-$upstream-mingw-w64
stamp=$prefix/kelvara-complete
work=$cache/qt-$upstream-mingw-w64-work
jobs=${JOBS:-$(nproc)}

# Only what the program and its tests use: every other module, plugin, bundled library, widget,
# dialog and style is off, which keeps the first build short. The list is part of the cache's stamp,
# so changing it rebuilds; so are the patches, one of which drops what the features cannot.
# Direct2D stays on: Qt builds its DirectWrite font database only with it, and the windows platform
# plugin links that database whatever the setting. Only the Direct2D platform plugin, a second copy
# of the windows one, goes (direct2d1_1). FreeType goes, since Windows draws text with DirectWrite;
# HarfBuzz stays, or text in complex scripts would not be shaped. Tablet events go: Debian's source
# leaves out the WinTab headers they are built on. Graphics effects, and the graphics view they
# need, stay, and so do style sheets: the Windows 11 style draws its shadows with one and reads the
# application's style sheet. Main window, menu bar, tool bar, tab bar and input dialog stay too:
# Qt's Windows styles and its compatibility code use them without checking.
features_off=(sql network dbus printsupport concurrent xml androiddeployqt vulkan zstd opengl
              gif ico jpeg movie pdf picture freetype direct2d1_1 tabletevent
              system_zlib system_pcre2 system_png system_jpeg system_harfbuzz system_freetype
              system_doubleconversion
              mimetype xmlstream sharedmemory systemsemaphore
              islamiccivilcalendar jalalicalendar hijricalendar
              itemmodeltester datawidgetmapper concatenatetablesproxymodel transposeproxymodel
              sortfilterproxymodel filesystemwatcher filesystemmodel completer scroller
              listwidget tablewidget treewidget
              textmarkdownreader textmarkdownwriter textodfwriter syntaxhighlighter
              undocommand undogroup undostack undoview
              style_fusion systemtrayicon
              dockwidget mdiarea toolbox columnview
              textbrowser lcdnumber dial keysequenceedit fontcombobox splashscreen
              filedialog fontdialog errormessage progressdialog wizard)
patches=("$root"/scripts/qt-windows/*.patch)
stamp_text="$debian_version without ${features_off[*]}, patched $(cat "${patches[@]}" | sha256sum | cut -c1-16)"

say() { echo "qt-windows: $*" >&2; }

# What the program and its tests need of the cache, each a Windows x86-64 image of this Qt.
check_files() {
  local f
  for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll plugins/platforms/qwindows.dll \
           plugins/styles/qmodernwindowsstyle.dll; do
    [[ -f $prefix/$f ]] || { say "missing $f"; return 1; }
    # Debian 12's file says "PE32+ executable (DLL) ... x86-64", Debian 13's "PE32+ executable for MS
    # Windows ... (DLL), x86-64".
    file -b "$prefix/$f" | grep -Eq 'PE32\+ executable.*\(DLL\).*x86-64' || { say "$f is not a 64-bit Windows DLL"; return 1; }
  done
  grep -q "set(PACKAGE_VERSION \"$upstream\")" "$prefix/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake" 2>/dev/null ||
    { say "CMake package of Qt $upstream missing"; return 1; }
  [[ -x $prefix/bin/qt-cmake ]] || { say "qt-cmake missing"; return 1; }
}
check_prefix() {
  check_files && [[ $(cat "$stamp" 2>/dev/null) == "$stamp_text" ]] || { say "cache is not of Qt $stamp_text"; return 1; }
}

mkdir -p "$cache"
exec 9>"$cache/qt-windows.lock"
# One build at a time; a second caller waits and then finds the cache complete.
flock -n 9 || { say "waiting for the build of Qt for Windows under way (its log: $work/build.log)"; flock 9; }

if check_prefix 2>/dev/null; then
  echo "$prefix"
  exit 0
fi

say "building Qt $debian_version for Windows into $prefix (once per machine; docs/building.md says how long)"
start=$SECONDS
rm -rf "$prefix"
# The patched source and the build folder of an interrupted or failed build are kept and resumed,
# as long as they are of the same source and patches. It is configured afresh, without the old
# cache, so that a feature no longer in the list is on again; what the new configuration leaves
# alone is not compiled again.
source_text="$debian_version patched $(cat "${patches[@]}" | sha256sum | cut -c1-16)"
if [[ $(cat "$work/source" 2>/dev/null) != "$source_text" ]]; then
  rm -rf "$work"
  mkdir -p "$work/apt/lists/partial" "$work/apt/parts"
  # A private deb-src list of the machine's own Debian archives, so apt's configuration is left alone.
  . /etc/os-release
  "$root/scripts/apt-sources.py" deb-src "$VERSION_CODENAME" >"$work/apt/parts/kelvara-src.sources"
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt/parts"
               -o "Dir::State::Lists=$work/apt/lists" -o APT::Sandbox::User=root)
  say "fetching the source package qt6-base=$debian_version"
  apt-get "${apt_options[@]}" -q update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
  (cd "$work" && apt-get "${apt_options[@]}" -q source --download-only "qt6-base=$debian_version") \
    >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
  dpkg-source -x "$work/qt6-base_${debian_version#*:}.dsc" "$work/src" >>"$work/apt.log" 2>&1
  # Each patch must apply as written (no fuzz) before any is applied; one that no longer does stops
  # the build here, by name, rather than somewhere in the compile.
  for p in "${patches[@]}"; do
    patch -d "$work/src" -p1 -F0 --dry-run --quiet <"$p" >"$work/patch.log" 2>&1 || {
      cat "$work/patch.log" >&2
      say "the patch scripts/qt-windows/${p##*/} no longer applies to qt6-base $debian_version: port it to this Qt"
      exit 1
    }
  done
  for p in "${patches[@]}"; do patch -d "$work/src" -p1 -F0 --quiet <"$p"; done
  echo "$source_text" >"$work/source"
else
  say "resuming the build in $work"
  rm -f "$work/build/CMakeCache.txt"
  # moc does not see a changed feature: its output is made anew where the feature list changed.
  if [[ $(cat "$work/features" 2>/dev/null) != "${features_off[*]}" ]]; then
    find "$work/build" -depth \( -type d -name '*_autogen' -o -name ParseCache.txt \) -exec rm -rf {} +
  fi
fi
echo "${features_off[*]}" >"$work/features"

feature_args=()
for f in "${features_off[@]}"; do feature_args+=("-DFEATURE_$f=OFF"); done
say "configuring"
# Qt's unity build compiles its sources in batches, each batch one translation unit: about 38
# minutes of CPU time where one file at a time took about an hour. The result is the same Qt, so
# the cache's stamp leaves it out.
cmake -S "$work/src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_opengl=no -DQT_UNITY_BUILD=ON \
  "${feature_args[@]}" \
  >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log" >&2; exit 1; }

# Ninja's own progress, one line per tenth of the way.
say "compiling with $jobs jobs; the full log is $work/build.log"
set -o pipefail
cmake --build "$work/build" -j "$jobs" 2>&1 | tee "$work/build.log" | awk '
  match($0, /^\[[0-9]+\/[0-9]+\]/) {
    split(substr($0, 2, RLENGTH - 2), n, "/")
    step = int(10 * n[1] / n[2])
    if (step > shown) { shown = step; printf "qt-windows: %d%% (%d of %d)\n", 10 * step, n[1], n[2] > "/dev/stderr"; fflush() }
  }' || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -40 "$work/install.log" >&2; exit 1; }

# Marked complete only once what it holds has been checked.
check_files || { say "the build finished but the cache is incomplete"; exit 1; }
echo "$stamp_text" >"$stamp"
rm -rf "$work"
say "done in $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s: $(du -sh "$prefix" | cut -f1) in $prefix"
echo "$prefix"
