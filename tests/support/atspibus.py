"""The accessibility bus, for the scripts that read the program over it as a screen reader does:
whether the bus can start, the program's environment, finding the program on the bus by its pid,
waiting on what it shows, describing an object, the check of a text piece, and the keys and the
mouse through xdotool.

pyatspi connects to the bus when it is imported, so it is imported only after require() and only
inside the functions that need it."""
import os
import re
import subprocess
import sys
import time

SKIP = 77
# Seconds: the bounds on the waits, sized for a sanitizer build on two cores that other work keeps
# busy; polling ends as soon as the state is reached, so they cost nothing where it comes at once.
WAIT = 45  # a state the program reaches after a key or a question
START = 180  # the program on the bus, or saying its first words, after it is started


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


def program_environment(config, runtime, locale="C"):
    """The environment the program is started in: its accessibility on without a screen reader
    asking for it, X11, its settings under config, and the locale (the C locale's dates are the
    ones the tests write unless they say otherwise)."""
    env = dict(os.environ)
    env.update({
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_QPA_PLATFORM": "xcb",
        "XDG_CONFIG_HOME": config,
        "XDG_RUNTIME_DIR": runtime,
        "LC_ALL": locale,
        "LANG": locale,
    })
    return env


class TimedOut(Exception):
    """A wait that ended before the state it waited for."""


def pump():
    """Handles the bus's events that have arrived (event listeners run here)."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, condition, timeout=WAIT, alive=None, failure=TimedOut):
    """Polls condition, handling the bus's events, until it gives a true value, and returns that
    value; raises failure("timed out waiting for <what>") after timeout seconds. alive, called
    before each poll, raises where waiting makes no sense any more (the program has ended). An
    exception from condition counts as "not yet" (an object that went away or is not there yet),
    unless it is a failure itself."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        if alive:
            alive()
        try:
            value = condition()
        except failure:
            raise
        except Exception:
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def has_state(node, state):
    return node.getState().contains(state)


def find_app(pid):
    """The application on the bus whose process is pid, or None."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def value_of(node):
    v = node.queryValue()
    return v.currentValue, v.minimumValue, v.maximumValue


def labelled_by(node):
    import pyatspi
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def describe(node, reading=True):
    """"role | 'name' | value" as a screen reader gets them, with the labels that name the object;
    without reading, "role | 'name'" alone, which asks the program nothing more. An object that went
    away says so."""
    try:
        if not reading:
            return f"{node.getRoleName()} | {node.name!r}"
        value = ""
        if "Value" in node.get_interfaces():
            current, low, high = value_of(node)
            value = f"{current:g} of {low:g} to {high:g}"
        elif "Text" in node.get_interfaces():
            value = repr(text_of(node))
        labels = labelled_by(node)
        label = f" (labelled by {', '.join(repr(n) for n in labels)})" if labels else ""
        return f"{node.getRoleName()} | {node.name!r}{label} | {value}"
    except Exception:
        return "an object that went away"


def piece_lies_on_its_offsets(piece, start, end, whole):
    """Whether a text piece a text question answered (piece, start, end) is no piece at all (empty,
    over [-1, -1)) or the text's own characters from start to end."""
    if (start, end) == (-1, -1) and piece == "":
        return True
    return 0 <= start <= end <= len(whole) and piece == whole[start:end]


class XdotoolError(RuntimeError):
    pass


def xdotool(*args, check=True):
    """Runs xdotool with these arguments and returns its output; raises XdotoolError when it fails
    (unless check is off) or takes more than WAIT seconds."""
    command = " ".join(map(str, args))
    try:
        done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise XdotoolError(f"xdotool {command} took more than {WAIT} s")
    if check and done.returncode != 0:
        raise XdotoolError(f"xdotool {command}: {done.stderr.strip()}")
    return done.stdout


def key(*names, clear_modifiers=True, delay=None):
    """Presses the keys one after the other, delay milliseconds apart (xdotool's default when None).
    clear_modifiers releases modifiers held down for the keys' time; off, a modifier held with
    xdotool keydown applies to them."""
    options = (["--clearmodifiers"] if clear_modifiers else []) + (["--delay", delay] if delay is not None else [])
    xdotool("key", *options, *names)


def window_ids(title):
    """The X windows shown with exactly this title, waiting until there is one (xdotool --sync)."""
    return xdotool("search", "--sync", "--onlyvisible", "--name", f"^{re.escape(title)}$").split()
