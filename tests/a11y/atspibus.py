"""The accessibility bus, for the scripts that read the program over it as a screen reader does."""
import os
import subprocess
import sys

SKIP = 77


def address(timeout=20):
    """The accessibility bus's address, asked of the session bus, which starts it on demand."""
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return None
    try:
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               capture_output=True, text=True, timeout=timeout)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return reply.stdout if reply.returncode == 0 and "unix:" in reply.stdout else None


def require():
    """Exits with 77 (skipped) where no accessibility bus can start in this session; pyatspi needs
    one before it is imported."""
    if address() is None:
        print("SKIP: the accessibility bus (at-spi2-core) cannot start in this session", file=sys.stderr)
        sys.exit(SKIP)
