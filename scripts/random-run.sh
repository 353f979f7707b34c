#!/usr/bin/env bash
# random-run.sh [--seconds N] [--seed S] [--steps FILE]
# Builds the program with AddressSanitizer and UndefinedBehaviorSanitizer in $ASAN_BUILD (default
# build-asan, configured as `make test-asan` configures it), then runs tests/randomrun/random_run.py
# against it on a private X display inside a D-Bus session of its own. Exits with 77 (skipped) when
# no such session can start.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD:-build-asan}
cd "$root" || exit 1

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja -DKELVARA_WERROR=ON -DCMAKE_BUILD_TYPE=Debug -DKELVARA_SANITIZE=ON || exit 1
elif ! grep -q '^KELVARA_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "random-run: $build is not a sanitizer build (KELVARA_SANITIZE is off there)" >&2
  exit 1
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target kelvara || exit 1

if ! command -v dbus-run-session >/dev/null || ! dbus-run-session -- true 2>/dev/null; then
  echo "SKIP: no D-Bus session can start here, so neither can the accessibility bus" >&2
  exit 77
fi
exec scripts/with-xvfb.sh dbus-run-session -- tests/randomrun/random_run.py "$build/kelvara" "$@"
