#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# Runs a Windows test program under Wine in the given prefix, which is made on first use. The
# Windows build's tests run through it (CMAKE_CROSSCOMPILING_EMULATOR). Without a display, unless
# KELVARA_WINE_DISPLAY is set (window tests, run on a virtual one); KELVARA_WINE_DLL_DIRS, a
# colon-separated list of Unix folders, is where the program finds its DLLs (Qt's, the compiler's).
# KELVARA_WINE_DPI sets the display's dpi (Windows' display scaling) of a prefix when it is made.
set -euo pipefail
prefix=$1
shift

wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine)
export WINEPREFIX=$prefix WINEDEBUG=-all
# No .NET or HTML engine: nothing here needs them, and offering to install them would stall.
export WINEDLLOVERRIDES="mscoree,mshtml="
[[ -n ${KELVARA_WINE_DISPLAY:-} ]] || unset DISPLAY
if [[ -n ${KELVARA_WINE_DLL_DIRS:-} ]]; then
  IFS=: read -ra dll_dirs <<<"$KELVARA_WINE_DLL_DIRS"
  WINEPATH=$(printf 'Z:%s;' "${dll_dirs[@]}")
  export WINEPATH=${WINEPATH%;}
fi

ready=$prefix/kelvara-ready
{
  flock 9 # tests run in parallel; one of them makes the prefix
  # The mark is written after the last setting: a prefix whose making was cut short, at whatever
  # step, is made again rather than used without its settings.
  if [[ ! -f $ready ]]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # Seen once in a full run: wineboot failed at once and the test failed with no output. What
    # wineboot says is kept and shown on failure, and a second attempt follows.
    for attempt in 1 2; do
      "$wine" wineboot -u >"$prefix.wineboot.log" 2>&1 && break
      echo "wine-run: wineboot failed (status $?, attempt $attempt) making $prefix; it said:" >&2
      cat "$prefix.wineboot.log" >&2
      wineserver -k 2>/dev/null || /usr/lib/wine/wineserver -k 2>/dev/null || true
      [[ $attempt == 1 ]] || exit 1
    done
    # No window manager runs on the tests' displays, and Wine waits two seconds at every window it
    # hides for one to answer; windows it manages itself close at once.
    [[ -z ${KELVARA_WINE_DISPLAY:-} ]] ||
      "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    [[ -z ${KELVARA_WINE_DPI:-} ]] ||
      "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$KELVARA_WINE_DPI" /f >/dev/null 2>&1
    wineserver -w 2>/dev/null || /usr/lib/wine/wineserver -w 2>/dev/null || true
    touch "$ready"
  fi
} 9>"$prefix.lock"
exec "$wine" "$@"
