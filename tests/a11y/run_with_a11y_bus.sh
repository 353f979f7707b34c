#!/usr/bin/env bash
# run_with_a11y_bus.sh COMMAND [ARGS...]
# Runs a Qt program on a virtual X display inside a D-Bus session of its own, with Qt's
# accessibility on as a screen reader turns it on: the session starts the accessibility bus when Qt
# asks for it. Exits with 77 (skipped) where no such session or bus can start.
set -uo pipefail
here=$(dirname "$0")
if ! command -v dbus-run-session >/dev/null || ! dbus-run-session -- true 2>/dev/null; then
  echo "SKIP: no D-Bus session can start here, so neither can the accessibility bus" >&2
  exit 77
fi
if [[ ! -x /usr/libexec/at-spi-bus-launcher ]]; then
  echo "SKIP: at-spi2-core's bus launcher is not installed" >&2
  exit 77
fi
# Qt looks for the accessibility bus only once its launcher is there, as a desktop session starts
# it: asking for the bus's address starts it. The display is set before the session starts, so the
# launcher has it.
exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$here/../../scripts/with-xvfb.sh" dbus-run-session -- /bin/sh -c '
    if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null; then
      echo "SKIP: the accessibility bus (at-spi2-core) cannot start in this session" >&2
      exit 77
    fi
    exec "$@"' run_with_a11y_bus "$@"
