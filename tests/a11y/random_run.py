#!/usr/bin/python3
"""A random run: for a given time, throws a seeded random mix of keys, mouse clicks, drags, moves
and wheel turns at the running program (the main window, the period dialog, message boxes, the
colour dialog and the lists that drop down, whichever are open), and asks its accessibility
objects random questions over the bus: the tree, names, roles, states, children and indexes in and
out of range, text pieces at every boundary and offset around the text, character places, offsets
at points, carets and selections out of range, and values below, above and outside any range.

Fails when the program exits by itself, stops answering (no answer to a question within a few
seconds; checked every few seconds and at the end), reports anything through AddressSanitizer,
UndefinedBehaviorSanitizer or LeakSanitizer on its stderr, answers a question with an offset or a
value outside what it says it has, or leaves a settings file that is not whole after it is ended
through its Quit button. The settings file is read here by a parser of its own; the run then starts
the program once more on it, which must show no error, show the stored start date, and write the
same file again.

The seed is printed first; --seed repeats the run's choices (the program's timing can still make
a repeated run take another path). Runs inside a D-Bus session (dbus-run-session) and on a private
X server (scripts/with-xvfb.sh), with no window manager. Exits with 77 when the accessibility bus
cannot start there."""

import argparse
import collections
import datetime
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
ANSWER = 5  # seconds: how long one question may take to be answered
HANG = 2  # questions unanswered in a row, ANSWER seconds each, before the program counts as hung
WAIT = 20  # seconds: the bound on every wait for a state; polling ends as soon as it is reached
CHECK_EVERY = 3  # seconds between the checks that the program still answers
PATIENCE = 10  # seconds a dialog, box or list may stay open before the run dismisses it
EXIT_WAIT = 60  # seconds the program may take to end after Quit (LeakSanitizer scans at exit)
SANITIZER = re.compile(r"ERROR: AddressSanitizer|runtime error:|LeakSanitizer")
# The last steps printed with a failure.
SHOWN_STEPS = 40

TITLE = None
GEOMETRY = None
SETTINGS_KEY = "HKEY_CURRENT_USER\\Kelvara\\reg"
SETTINGS_NAMES = ("tf", "te", "ti", "start")


class Failure(Exception):
    """A fault of the program: the run stops and reports it."""


import atspibus  # noqa: E402

if __name__ == "__main__":
    atspibus.require()

import pyatspi  # noqa: E402  (needs the bus that was just checked)
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import programinfo  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
LSAN_SUPPRESSIONS = os.path.join(HERE, "..", "support", "lsan.supp")

BOUNDARIES = [pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END,
              pyatspi.TEXT_BOUNDARY_SENTENCE_START, pyatspi.TEXT_BOUNDARY_SENTENCE_END,
              pyatspi.TEXT_BOUNDARY_LINE_START, pyatspi.TEXT_BOUNDARY_LINE_END]
GRANULARITIES = [pyatspi.TEXT_GRANULARITY_CHAR, pyatspi.TEXT_GRANULARITY_WORD, pyatspi.TEXT_GRANULARITY_SENTENCE,
                 pyatspi.TEXT_GRANULARITY_LINE, pyatspi.TEXT_GRANULARITY_PARAGRAPH]
COORDS = [pyatspi.DESKTOP_COORDS, pyatspi.WINDOW_COORDS]
# Values for a Value interface beside those just outside its own range.
ODD_VALUES = [-1e300, -1, 1e300, float("nan"), float("inf"), float("-inf"), 0.0, -0.0, 2 ** 31, -2 ** 31 - 1]

# (keys, weight): what a user's hands do on this program's controls and dialogs.
KEYS = [("Tab", 8), ("shift+Tab", 5), ("Left", 5), ("Right", 5), ("Up", 6), ("Down", 6), ("ctrl+Left", 2),
        ("ctrl+Right", 2), ("ctrl+Up", 1), ("ctrl+Down", 1), ("Home", 3), ("End", 3), ("Prior", 2), ("Next", 2),
        ("Delete", 3), ("BackSpace", 3), ("Escape", 2), ("Return", 3), ("space", 3), ("ctrl+a", 2)] + \
       [(str(d), 1.5) for d in range(10)]


def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def no_reply(error):
    """Whether an error from the bus means the program did not answer in time (or is gone)."""
    text = str(error)
    return "Did not receive a reply" in text or "NoReply" in text or "Timeout" in text


def x(*args, check=True):
    """Runs xdotool; its output."""
    try:
        done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise RuntimeError(f"xdotool {' '.join(map(str, args))} took more than {WAIT} s")
    if check and done.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(map(str, args))}: {done.stderr.strip()}")
    return done.stdout


# --- The settings file, read here without the program's code ---------------------------------------

def double_bytes(value):
    return struct.pack("<d", value)


def period_of(frequency):
    """The period field's number (days, as the dialog's 00.0000 mask holds it) whose frequency this
    is, or None when none is: the program stores 6.2832 / period."""
    if not math.isfinite(frequency) or frequency <= 0:
        return None
    units = 6.2832 / frequency * 10000  # ten-thousandths of a day
    whole = round(units)
    if not 1 <= whole <= 999999 or abs(units - whole) > 1e-6 * whole:
        return None
    return whole / 10000


def start_date(value):
    """The calendar date a start value stands for (days since 30 December 1899, the time of day
    as the fraction's size, the day counted towards zero), or None outside the pickers' years."""
    if not math.isfinite(value) or abs(value) > 1e7:
        return None
    milliseconds = round(value * 86400000)
    days = abs(milliseconds) // 86400000 * (1 if milliseconds >= 0 else -1)
    try:
        date = datetime.date(1899, 12, 30) + datetime.timedelta(days=days)
    except OverflowError:
        return None
    return date if datetime.date(1601, 1, 1) <= date <= datetime.date(9999, 12, 31) else None


def parse_settings(data):
    """Reads a REGEDIT4 file: (newline, {section: [lines]}, {name: bytes} of the program's key).
    Raises Failure naming what is not whole."""
    problems = []
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        raise Failure("the settings file holds bytes that are not ASCII")
    newline = "\r\n" if "\r\n" in text else "\n"
    if re.search("\r(?!\n)|(?<!\r)\n" if newline == "\r\n" else "\r", text):
        raise Failure(f"the settings file mixes line ends:\n{text!r}")
    if not text.endswith(newline):
        problems.append("the last line is not ended")
    lines = text.split(newline)
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != "REGEDIT4":
        raise Failure(f"the settings file does not start with REGEDIT4: {lines[:1]!r}")
    sections = collections.OrderedDict()
    section = None
    for line in lines[1:]:
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
            if section.lower() in (s.lower() for s in sections):
                problems.append(f"section [{section}] appears twice")
            sections[section] = []
        elif section is None:
            if line.strip():
                problems.append(f"a line before any section: {line!r}")
        else:
            sections[section].append(line)
    ours = [s for s in sections if s.lower() == SETTINGS_KEY.lower()]
    if not ours:
        raise Failure(f"the settings file has no [{SETTINGS_KEY}] section:\n{text}")
    values = {}
    joined = []
    for line in sections[ours[0]]:
        if joined and joined[-1].endswith("\\"):
            joined[-1] = joined[-1][:-1] + line.strip()
        else:
            joined.append(line)
    for line in joined:
        if not line.strip() or line.lstrip().startswith(";"):
            continue
        found = re.fullmatch(r'"([^"\\]*)"=hex:((?:[0-9a-fA-F]{2},)*[0-9a-fA-F]{2})', line)
        if not found:
            problems.append(f"a line in the key that is no binary value: {line!r}")
            continue
        name = found.group(1).lower()
        if name in values:
            problems.append(f"value {name!r} appears twice")
        values[name] = bytes(int(b, 16) for b in found.group(2).split(","))
    for name in SETTINGS_NAMES:
        if name not in values:
            problems.append(f"value {name!r} is missing")
        elif len(values[name]) != 8:
            problems.append(f"value {name!r} has {len(values[name])} bytes, not 8")
    extra = sorted(set(values) - set(SETTINGS_NAMES))
    if extra:
        problems.append(f"values the program never writes: {extra}")
    if not problems:
        for name in SETTINGS_NAMES[:3]:
            frequency = struct.unpack("<d", values[name])[0]
            if period_of(frequency) is None:
                problems.append(f"frequency {name} = {frequency!r} is not 6.2832 over a period of 0.0001 to 99.9999")
        start = struct.unpack("<d", values["start"])[0]
        if start_date(start) is None:
            problems.append(f"start = {start!r} is no date from 1601 to 9999")
    if problems:
        raise Failure("the settings file is not whole: " + "; ".join(problems) + f"\n--- the file ---\n{text}---")
    return newline, sections, values


def prepared_settings(rng):
    """A settings file as an earlier run or another program may have left it: random stored values
    the program can have written, and lines of another key that a save must keep."""
    periods = [rng.randint(1, 999999) / 10000 for _ in range(3)]
    start = rng.uniform(-100000, 2900000)
    values = [6.2832 / p for p in periods] + [start]
    newline = rng.choice(["\r\n", "\n"])
    foreign = {"HKEY_CURRENT_USER\\Software\\Other": ['"kept"="as it was"', '"number"=dword:0000002a', ""]}
    lines = ["REGEDIT4", ""]
    for name, body in foreign.items():
        lines += [f"[{name}]"] + body
    lines.append(f"[{SETTINGS_KEY}]")
    for name, value in zip(SETTINGS_NAMES, values):
        lines.append(f'"{name}"=hex:' + ",".join(f"{b:02x}" for b in double_bytes(value)))
    lines.append("")
    return newline.join(lines) + newline, newline, foreign


def check_settings(folder, prepared):
    """The settings file after the program ended: whole, alone in its folder (nothing set aside, no
    lock or temporary file left), and, when the run wrote it first, another key's lines kept."""
    path = os.path.join(folder, "Kelvara", "reg.reg")
    if not os.path.isfile(path):
        raise Failure("no settings file after Quit at $XDG_CONFIG_HOME/Kelvara/reg.reg")
    left = sorted(set(os.listdir(os.path.dirname(path))) - {"reg.reg"})
    if left:
        raise Failure(f"files left beside the settings file after the program ended: {left}")
    with open(path, "rb") as f:
        data = f.read()
    newline, sections, values = parse_settings(data)
    if prepared:
        _, wrote_newline, foreign = prepared
        if newline != wrote_newline:
            raise Failure(f"the save changed the file's line ends from {wrote_newline!r} to {newline!r}")
        for name, body in foreign.items():
            if sections.get(name) != body:
                raise Failure(f"the save changed another key's lines [{name}]: {sections.get(name)!r}, "
                              f"was {body!r}")
    return data, values


# --- The program and its windows ----------------------------------------------------------------------

class Program:
    """One run of the program, its stderr in a file, its accessible application."""

    def __init__(self, path, config, stderr_path):
        self.stderr_path = stderr_path
        env = dict(os.environ)
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": config,
            "XDG_RUNTIME_DIR": os.path.dirname(config),
            "LC_ALL": "C",
            "LANG": "C",
        })
        # Every report names its place; the leak the X11 platform's D-Bus connection keeps is Qt's.
        env["UBSAN_OPTIONS"] = ":".join(filter(None, [env.get("UBSAN_OPTIONS"), "print_stacktrace=1"]))
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"),
                                                     f"suppressions={os.path.abspath(LSAN_SUPPRESSIONS)}"]))
        self.stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([path], env=env, stdout=self.stderr, stderr=subprocess.STDOUT)
        # Longer while it starts: an unoptimised sanitizer build takes seconds to come up.
        Atspi.set_timeout(WAIT * 1000, WAIT * 1000)
        self.app = self.wait_for("the program on the accessibility bus", self.find_app)
        self.app.set_cache_mask(Atspi.Cache.NONE)  # every question goes to the program itself
        self.window = self.wait_for("the main window", self.find_window)
        Atspi.set_timeout(ANSWER * 1000, ANSWER * 1000)
        self.quit = self.wait_for("the Quit button", lambda: self.child(self.window, pyatspi.ROLE_PUSH_BUTTON, "Quit"))
        self.start_picker = self.child(self.window, pyatspi.ROLE_SPIN_BUTTON, "Start date")
        self.chart = self.child(self.window, pyatspi.ROLE_IMAGE, "Chart")
        self.xid = self.wait_for("the main window on the display", lambda: self.x_windows()[:1])[0][0]

    def wait_for(self, what, condition):
        deadline = time.monotonic() + WAIT
        while True:
            pump()
            self.check_alive(f"waiting for {what}")
            try:
                value = condition()
            except Failure:
                raise
            except Exception:  # an object that went away or is not there yet
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"timed out waiting for {what}")
            time.sleep(0.05)

    def check_alive(self, doing):
        if self.process.poll() is not None:
            raise Failure(f"the program ended by itself ({exit_text(self.process.returncode)}) while {doing}")

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def find_window(self):
        for node in self.top_levels():
            if node.getRole() == pyatspi.ROLE_FRAME and node.name == TITLE:
                return node
            if node.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                raise Failure(f"the program starts with a message: {box_text(node)!r}")
        return None

    def top_levels(self):
        """The program's shown top-level windows, as the bus sees them."""
        found = []
        for i in range(self.app.childCount):
            node = self.app.getChildAtIndex(i)
            if node is not None and node.getState().contains(pyatspi.STATE_SHOWING):
                found.append(node)
        return found

    @staticmethod
    def child(parent, role, name):
        for i in range(parent.childCount):
            node = parent.getChildAtIndex(i)
            if node is not None and node.getRole() == role and node.name == name:
                return node
        return None

    def x_windows(self):
        """[(id, left, top, width, height)] of the program's mapped X windows, bottom to top."""
        out = x("search", "--all", "--onlyvisible", "--pid", self.process.pid, "--name", "", "getwindowgeometry",
                "--shell", "%@", check=False)
        windows, current = [], {}
        for line in out.splitlines():
            key, _, value = line.partition("=")
            current[key] = value
            if key == "SCREEN":
                windows.append((int(current["WINDOW"]), int(current["X"]), int(current["Y"]),
                                int(current["WIDTH"]), int(current["HEIGHT"])))
                current = {}
        return windows

    def main_place(self):
        """The main window's top-left corner on the screen."""
        for wid, left, top, _, _ in self.x_windows():
            if wid == self.xid:
                return left, top
        raise Failure("the main window is not on the display")

    def stderr_text(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def check_stderr(self):
        text = self.stderr_text()
        found = SANITIZER.search(text)
        if found:
            # From the report's line, or from the row of "=" that AddressSanitizer puts above it.
            start = text.rfind("\n", 0, found.start()) + 1
            above = text.rfind("\n", 0, max(start - 1, 0)) + 1
            if text.startswith("==", above):
                start = above
            raise Failure("the program's stderr has a sanitizer report:\n" + text[start:start + 20000])

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr.close()


def exit_text(code):
    return f"killed by signal {-code}" if code < 0 else f"exit code {code}"


def box_text(node):
    """The text a message box shows: its labels' names."""
    texts = [node.name]
    for i in range(min(node.childCount, 20)):
        child = node.getChildAtIndex(i)
        if child is not None and child.getRole() == pyatspi.ROLE_LABEL:
            texts.append(child.name)
    return " | ".join(t for t in texts if t)


def thread_backtraces(pid):
    """Every thread's stack of a hung program, when gdb is there to ask."""
    if not shutil.which("gdb"):
        return "(no gdb here for the program's stacks)"
    # The main thread in full first: it is the one that answers the bus.
    done = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread 1", "-ex", "bt 40",
                           "-ex", "thread apply all bt 8"], capture_output=True, text=True, timeout=120)
    return "\n".join(line for line in done.stdout.splitlines() if line.startswith(("#", "Thread")))


# --- The random run ----------------------------------------------------------------------------------

class Run:
    """The random run over one or more starts of the program, all on one settings folder."""

    def __init__(self, rng, path, home, steps_file):
        self.rng = rng
        self.path = path
        self.home = home
        self.config = os.path.join(home, "config")
        self.steps = collections.deque(maxlen=SHOWN_STEPS)
        self.steps_file = steps_file
        self.milestones = []
        self.counts = collections.Counter()
        self.program = None
        self.nodes = []  # accessible objects found by the last walk
        self.walked_at = 0
        self.tops_seen = ()
        self.open_since = None  # when a window besides the main one was first seen open
        self.space_at = -math.inf  # when the last space press was sent
        self.space_clock = 0  # the same on the clock that stamps files
        self.windows_seen = collections.Counter()  # the top-level windows the walks found
        self.errors = collections.Counter()  # questions answered with an error, by its kind
        self.slowest = (0, "")  # the longest wait for an answer, and the question
        self.prepared = None
        self.sessions = 0
        self.main_corner = (0, 0)

    def step(self, text):
        self.steps.append(text)
        self.note(text)

    def milestone(self, text):
        """A step that the summary repeats."""
        self.step(text)
        self.milestones.append(text)

    def note(self, text):
        """Into the file of every step only."""
        if self.steps_file:
            self.steps_file.write(text + "\n")

    # Sessions: start, check at start, end through Quit, check the file.

    def start(self):
        self.sessions += 1
        self.milestone(f"start the program (session {self.sessions})")
        self.program = Program(self.path, self.config, os.path.join(self.home, f"stderr-{self.sessions}.txt"))
        self.nodes, self.walked_at, self.open_since = [], 0, None
        self.main_corner = self.program.main_place()  # without a window manager it stays put
        x("windowfocus", "--sync", self.program.xid)

    def shown_start_date(self):
        """The start picker's date, read as its text (day, month name, year)."""
        picker = self.program.start_picker
        text = picker.queryText().getText(0, -1)
        try:
            return datetime.datetime.strptime(text, "%d %b %Y").date(), text
        except ValueError:
            return None, text

    def end_through_quit(self):
        """Closes every other window with Escape (Enter or the box's own button when Escape does
        not), clicks Quit and waits for the program to end; the settings file must be whole."""
        program = self.program
        self.close_others(reason="before Quit")
        picker_focused = program.start_picker.getState().contains(pyatspi.STATE_FOCUSED)
        shown, text = self.shown_start_date()
        left, top = program.main_place()
        ql, qt, qw, qh = GEOMETRY["quit"]
        self.step("click Quit")
        x("mousemove", left + ql + qw // 2, top + qt + qh // 2, "click", "1")
        self.wait_for_exit("after a click on Quit")
        data, values = check_settings(self.config, self.prepared)
        stored = start_date(struct.unpack("<d", values["start"])[0])
        periods = [period_of(struct.unpack("<d", values[name])[0]) for name in SETTINGS_NAMES[:3]]
        self.milestone(f"the settings file is whole: periods {periods}, start date {stored}")
        # A picker with the focus may still hold typing that the click on Quit committed.
        if not picker_focused and shown != stored:
            raise Failure(f"the start picker showed {text!r} before Quit, the settings file holds {stored}")
        return data, stored

    def wait_for_exit(self, when):
        process = self.program.process
        try:
            code = process.wait(EXIT_WAIT)
        except subprocess.TimeoutExpired:
            shown = [box_text(n) for n in self.program.top_levels()]
            stacks = thread_backtraces(process.pid)
            raise Failure(f"the program did not end within {EXIT_WAIT} s {when}; windows shown: {shown}\n{stacks}")
        self.program.stderr.close()
        self.program.check_stderr()
        if code != 0:
            raise Failure(f"the program ended with {exit_text(code)} {when}\n" + self.program.stderr_text()[-5000:])

    def read_back(self, data, stored):
        """The program started on the file it left: no message, the stored start date shown, and,
        ended through Quit untouched, the same file written again."""
        self.start()
        shown, text = self.shown_start_date()
        if shown != stored:
            raise Failure(f"started on the settings file, the start picker shows {text!r}, the file holds {stored}")
        again, _ = self.end_through_quit()
        if again != data:
            raise Failure("a start and a Quit without a change rewrote the settings file:\n"
                          f"--- before ---\n{data.decode('ascii', 'replace')}--- after ---\n"
                          f"{again.decode('ascii', 'replace')}---")

    # Liveness.

    def check_answers(self, doing):
        """The program is running, has reported nothing, and answers a question within ANSWER
        seconds (HANG tries)."""
        program = self.program
        program.check_alive(doing)
        program.check_stderr()
        for attempt in range(HANG):
            started = time.monotonic()
            try:
                Atspi.Component.get_extents(program.window, Atspi.CoordType.SCREEN)
                self.counts["liveness checks"] += 1
                return
            except GLib.Error as error:
                program.check_alive(doing)
                if not no_reply(error):
                    raise Failure(f"the main window's extents: {error}")
                self.step(f"  no answer within {time.monotonic() - started:.1f} s (try {attempt + 1})")
        program.check_alive(doing)
        raise Failure(f"the program answered no question within {HANG} x {ANSWER} s while {doing}\n"
                      + thread_backtraces(program.process.pid))

    # Input.

    def target_window(self):
        """A window to aim the mouse at: mostly the topmost (a modal dialog, a box, a list that
        dropped down), else any of the program's."""
        windows = self.program.x_windows()
        if not windows:
            return None
        return windows[-1] if self.rng.random() < 0.7 else self.rng.choice(windows)

    def point_in(self, window):
        """A random point of window, sometimes just off its edges, never over Quit (the run ends
        the program through Quit only at its end; a click that closes a list is passed on to what
        lies under it)."""
        _, left, top, width, height = window
        for _ in range(20):
            px = left + self.rng.randint(-4, width + 3)
            py = top + self.rng.randint(-4, height + 3)
            if not self.on_quit(px, py):
                return px, py
        return left + 1, top + 1

    def on_quit(self, px, py, margin=3):
        left, top = self.main_corner
        ql, qt, qw, qh = GEOMETRY["quit"]
        return left + ql - margin <= px < left + ql + qw + margin and top + qt - margin <= py < top + qt + qh + margin

    def mouse(self):
        window = self.target_window()
        if window is None:
            return
        rng = self.rng
        px, py = self.point_in(window)
        kind = rng.choices(["move", "click", "double", "right", "middle", "wheel", "drag"],
                           [20, 35, 5, 4, 2, 10, 24])[0]
        args = ["mousemove", px, py]
        if kind == "click":
            args += ["click", 1]
        elif kind == "double":
            args += ["click", "--repeat", 2, "--delay", 40, 1]
        elif kind == "right":
            args += ["click", 3]
        elif kind == "middle":
            args += ["click", 2]
        elif kind == "wheel":
            args += ["click", "--repeat", rng.randint(1, 5), "--delay", 10, rng.choice([4, 5, 6, 7])]
        elif kind == "drag":
            # Motions a little apart, as a hand makes them; the press is never on Quit, so the
            # release can be anywhere.
            args += ["mousedown", 1]
            _, left, top, width, height = window
            for _ in range(rng.randint(1, 6)):
                args += ["sleep", 0.02, "mousemove", left + rng.randint(-40, width + 40),
                         top + rng.randint(-40, height + 40)]
            args += ["sleep", 0.02, "mouseup", 1]
        self.step(f"mouse {kind} at ({px}, {py}) in window {window[0]:#x}: xdotool {' '.join(map(str, args))}")
        x(*args)
        self.counts[f"mouse {kind}s"] += 1

    def keys(self):
        rng = self.rng
        names, weights = zip(*KEYS)
        pressed = rng.choices(names, weights, k=rng.choice([1, 1, 1, 2, 3, 4]))
        if "space" in pressed:
            # Space presses a focused button; on Quit it would end the run early.
            pressed = ["space"]
            try:
                if self.program.quit.getState().contains(pyatspi.STATE_FOCUSED):
                    pressed = ["Tab"]
            except GLib.Error:
                pass
        self.keep_focus()
        self.step(f"keys {' '.join(pressed)}")
        if pressed == ["space"]:
            self.space_at, self.space_clock = time.monotonic(), time.time()
        x("key", "--clearmodifiers", "--delay", 15, *pressed)
        self.counts["keys"] += len(pressed)

    def open_periods(self):
        """A click on "Change period values" when no other window is open: the period dialog and
        the message boxes of its checks get their share of the run."""
        if len(self.program.x_windows()) > 1:
            return
        left, top = self.program.main_place()
        pl, pt, pw, ph = GEOMETRY["periods"]
        px, py = left + pl + pw // 2, top + pt + ph // 2
        self.step(f"mouse click on Change period values at ({px}, {py})")
        x("mousemove", px, py, "click", 1)
        self.counts["clicks on Change period values"] += 1

    def over_chart(self):
        """The mouse to a random day of the chart and straight away questions to the part of the
        picture the chart exposes under it, which is replaced as the mouse moves."""
        left, top = self.program.main_place()
        cl, ct, cw, ch = GEOMETRY["chart"]
        px, py = left + cl + self.rng.randint(0, cw - 1), top + ct + self.rng.randint(0, ch - 1)
        self.step(f"mouse over the chart at ({px}, {py}), then questions to its part")
        x("mousemove", px, py)
        self.counts["mouse moves over the chart"] += 1
        for _ in range(self.rng.randint(1, 4)):
            self.ask(self.program.chart)
            part = self.question("the chart's child 0", lambda: self.program.chart.getChildAtIndex(0))
            if part is not None:
                self.ask(part)

    def dismiss(self):
        """A window besides the main one open for PATIENCE seconds is closed."""
        windows = self.program.x_windows()
        if len(windows) <= 1:
            self.open_since = None
            return
        if self.open_since is None:
            self.open_since = time.monotonic()
        elif time.monotonic() - self.open_since > PATIENCE:
            self.close_others(reason=f"open for {PATIENCE} s")
            self.open_since = None

    def keep_focus(self):
        """Without a window manager, the keyboard focus can end up on no window of the program once
        one closes; the topmost gets it back."""
        windows = self.program.x_windows()
        focus = x("getwindowfocus", check=False).strip()
        if windows and focus not in [str(w[0]) for w in windows]:
            self.step(f"the keyboard focus to window {windows[-1][0]:#x} (it was on {focus or 'none'})")
            x("windowfocus", windows[-1][0], check=False)
            self.counts["keyboard focus given back"] += 1

    def close_others(self, reason):
        """Escape, then Enter, then the bus's press on an OK or Cancel, until only the main window
        is shown. A window that none of them closes fails the run."""
        program = self.program
        # Off every window, so that no tooltip stays up.
        x("mousemove", 0, 0)
        for press in ["Escape", "Escape", "Escape", "Return", "Escape", "press", "press", "Escape"]:
            windows = program.x_windows()
            if len(windows) <= 1 and not [n for n in program.top_levels() if n != program.window]:
                return
            x("windowfocus", windows[-1][0], check=False)
            self.step(f"close the other windows ({reason}): {press}")
            self.counts["dismissals"] += 1
            if press == "press":
                # Cancel first: the period dialog's OK may open a box of its own.
                self.question("a press on a button of the topmost window",
                              lambda: self.press_button(["Cancel", "Close", "OK"]))
            else:
                x("key", "--clearmodifiers", press)
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline and len(program.x_windows()) >= len(windows):
                pump()
                program.check_alive(f"closing the other windows ({reason})")
                time.sleep(0.05)
        shown = [(n.getRoleName(), box_text(n)) for n in program.top_levels()]
        raise Failure(f"windows the run cannot close ({reason}): {shown}, X windows {program.x_windows()}")

    def press_button(self, names):
        """Presses, over the bus, the first of the named buttons that the topmost other window has."""
        tops = [top for top in self.program.top_levels() if top != self.program.window]
        if not tops:
            return
        buttons = {node.name: node for node in walk(tops[-1], 4) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON}
        for name in names:
            if name in buttons:
                action = buttons[name].queryAction()
                for i in range(action.nActions):
                    if action.getName(i) == "Press":
                        action.doAction(i)
                        return

    # Questions.

    def question(self, what, ask):
        """Asks one question; its answer, or None when the bus or the client library returned an
        error. A question left unanswered fails the run, also when the program answers others."""
        self.counts["questions"] += 1
        started = time.monotonic()
        try:
            return ask()
        except GLib.Error as error:
            if not no_reply(error):
                self.errors[re.sub(r"'[^']*'|\(\d+\)", "", error.message).strip()] += 1
                self.note(f"  error to {what}: {error}")
                return None
            self.step(f"  no answer to {what}: {error}")
            self.check_answers(f"asking {what}")
            raise Failure(f"the program answers other questions but not {what} within {ANSWER} s")
        except (NotImplementedError, AttributeError, TypeError, ValueError, OverflowError) as error:
            self.errors[type(error).__name__] += 1
            self.note(f"  error to {what}: {type(error).__name__}: {error}")
            return None
        finally:
            took = time.monotonic() - started
            if took > self.slowest[0]:
                self.slowest = (took, what)

    def refresh_nodes(self):
        """Walks every shown window again when they changed or every few seconds."""
        program = self.program
        tops = self.question("the top-level windows", program.top_levels) or []
        if tuple(tops) == self.tops_seen and self.nodes and time.monotonic() - self.walked_at < 8:
            return
        self.tops_seen = tuple(tops)
        for top in tops:
            self.windows_seen[describe(top)] += 1
        self.nodes = []
        for top in tops:
            found = self.question(f"the tree under {describe(top)}", lambda: list(walk(top, 8))) or []
            main = top == program.window
            self.nodes += [(node, self.interfaces(node, "an object of the tree"), main) for node in found]
        self.nodes = self.nodes or [(program.window, set(), True)]
        self.walked_at = time.monotonic()
        self.counts["tree walks"] += 1

    def pick_node(self):
        rng = self.rng
        nodes = self.nodes
        # A dialog or box is open only for a while: its objects are asked first meanwhile.
        others = [n for n in nodes if not n[2]]
        if others and rng.random() < 0.6:
            nodes = others
        # Objects with text or a value have the most to ask; they are a few among many list items.
        rich = [n for n, i, _ in nodes if i & {"Text", "Value", "EditableText", "Image"}]
        if rich and rng.random() < 0.6:
            return rng.choice(rich)
        return rng.choice(nodes)[0]

    def interfaces(self, node, label):
        return set(self.question(f"the interfaces of {label}", node.get_interfaces) or [])

    def ask(self, node):
        label = describe(node)
        interfaces = self.interfaces(node, label)
        families = [self.ask_tree, self.ask_children, self.ask_component]
        if "Text" in interfaces:
            families += [self.ask_text, self.ask_text, self.ask_text_set]
        if "EditableText" in interfaces:
            families.append(self.ask_editable)
        if "Value" in interfaces:
            families += [self.ask_value, self.ask_value]
        if "Action" in interfaces:
            families.append(self.ask_action)
        if "Image" in interfaces:
            families.append(self.ask_image)
        if "Selection" in interfaces:
            families.append(self.ask_selection)
        if "Table" in interfaces:
            families.append(self.ask_table)
        family = self.rng.choice(families)
        self.step(f"ask {family.__name__[4:]} of {label}")
        family(node, label)

    @staticmethod
    def inconsistent(label, what):
        raise Failure(f"{label}: {what}")

    def ask_tree(self, node, label):
        q = self.question
        for n in walk(node, 2):
            for what, ask in [("name", lambda: n.name), ("description", lambda: n.description),
                              ("role", n.getRole), ("role name", n.getRoleName),
                              ("states", lambda: n.getState().getStates()), ("attributes", n.getAttributes),
                              ("relations", lambda: [(r.getRelationType(), [r.getTarget(i) for i in
                                                                             range(r.getNTargets())])
                                                     for r in n.getRelationSet()]),
                              ("parent", lambda: n.parent), ("application", n.getApplication),
                              ("locale", lambda: n.get_object_locale() if hasattr(n, "get_object_locale") else "")]:
                q(f"the {what} of {describe(n)}", ask)

    def ask_children(self, node, label):
        q = self.question
        count = q(f"the child count of {label}", lambda: node.childCount)
        if count is None or count < 0:
            return
        for i in sorted({-1, count, count + 1, 2 ** 31 - 1, -2 ** 31, self.rng.randint(-3, count + 3)}):
            child = q(f"child {i} of {label}", lambda: node.getChildAtIndex(i))
            if not 0 <= i < count:
                # The program's own objects may have gained a child since the count.
                if child is not None and i < 0:
                    self.inconsistent(label, f"has a child at index {i}: {describe(child)}")
                continue
            if child is None:
                continue
            index = q(f"the index in parent of {describe(child)}", child.getIndexInParent)
            parent = q(f"the parent of {describe(child)}", lambda: child.parent)
            again = q(f"the child count of {label}", lambda: node.childCount)
            if index is not None and index >= 0 and parent == node and again == count and index != i:
                self.inconsistent(label, f"child {i}, {describe(child)}, says its index in its parent is {index}")

    def ask_component(self, node, label):
        q, rng = self.question, self.rng
        component = q(f"the component of {label}", node.queryComponent)
        if component is None:
            return
        for coords in COORDS:
            extents = q(f"the extents of {label}", lambda: component.getExtents(coords))
            box = (extents.x, extents.y, extents.width, extents.height) if extents else (0, 0, 100, 100)
            for _ in range(3):
                px = box[0] + rng.randint(-20, box[2] + 20)
                py = box[1] + rng.randint(-20, box[3] + 20)
                q(f"the object at ({px}, {py}) in {label}", lambda: component.getAccessibleAtPoint(px, py, coords))
                q(f"contains ({px}, {py}) in {label}", lambda: component.contains(px, py, coords))
            q(f"the position of {label}", lambda: component.getPosition(coords))
        for what, ask in [("size", component.getSize), ("layer", component.getLayer),
                          ("z-order", component.getMDIZOrder), ("alpha", component.getAlpha)]:
            q(f"the {what} of {label}", ask)
        if rng.random() < 0.1 and node != self.program.quit:
            q(f"the focus to {label}", component.grabFocus)

    def text_state(self, node, label):
        text = self.question(f"the text of {label}", node.queryText)
        if text is None:
            return None, None, None
        count = self.question(f"the character count of {label}", lambda: text.characterCount)
        whole = self.question(f"the whole text of {label}", lambda: text.getText(0, -1))
        return text, count, whole

    def check_piece(self, label, what, answer, whole, count):
        """A piece of text (text, start, end) is empty over [-1, -1) or is the text's own
        characters from start to end."""
        if answer is None or whole is None:
            return
        piece, start, end = answer
        if start == end == -1 and piece == "":
            return
        if not 0 <= start <= end <= count or piece != whole[start:end]:
            self.inconsistent(label, f"{what} is {piece!r} over [{start}, {end}) of the text {whole!r}")

    def ask_text(self, node, label):
        q, rng = self.question, self.rng
        text, count, whole = self.text_state(node, label)
        if text is None or count is None or whole is None:
            return
        offsets = [rng.randint(-3, count + 3) for _ in range(2)] + [rng.choice([-1, -2, count, 2 ** 31 - 1])]
        answers = []
        for offset in offsets:
            for boundary in BOUNDARIES:
                for name, ask in [("at", text.getTextAtOffset), ("before", text.getTextBeforeOffset),
                                  ("after", text.getTextAfterOffset)]:
                    what = f"the text {name} offset {offset} by boundary {boundary}"
                    answers.append((what, q(f"{what} of {label}", lambda: ask(offset, boundary))))
            for granularity in GRANULARITIES:
                what = f"the string at offset {offset} by granularity {granularity}"
                answers.append((what, q(f"{what} of {label}",
                                        lambda: text.getStringAtOffset(offset, granularity))))
            for coords in COORDS:
                q(f"the extents of character {offset} of {label}",
                  lambda: text.getCharacterExtents(offset, coords))
            q(f"character {offset} of {label}", lambda: text.getCharacterAtOffset(offset))
            q(f"the attribute run at {offset} of {label}", lambda: text.getAttributeRun(offset))
        start, end = rng.randint(-3, count + 3), rng.randint(-3, count + 3)
        q(f"the text from {start} to {end} of {label}", lambda: text.getText(start, end))
        for coords in COORDS:
            q(f"the extents of range {start} to {end} of {label}",
              lambda: text.getRangeExtents(start, end, coords))
            box = q(f"the extents of {label}", lambda: node.queryComponent().getExtents(coords))
            if box is None:
                continue
            for _ in range(3):
                px, py = box.x + rng.randint(-10, box.width + 10), box.y + rng.randint(-10, box.height + 10)
                at = q(f"the offset at ({px}, {py}) of {label}", lambda: text.getOffsetAtPoint(px, py, coords))
                if at is not None and not -1 <= at <= count:
                    self.inconsistent(label, f"the offset at ({px}, {py}) is {at}, of {count} characters")
        q(f"the default attributes of {label}", text.getDefaultAttributes)
        # Judged only when the text stayed the same across the questions (typing may change it).
        _, count_after, whole_after = self.text_state(node, label)
        if (count_after, whole_after) != (count, whole) or len(whole) != count:
            return
        for what, answer in answers:
            self.check_piece(label, what, answer, whole, count)

    def ask_text_set(self, node, label):
        q, rng = self.question, self.rng
        text, count, whole = self.text_state(node, label)
        if text is None or count is None:
            return
        for offset in [rng.choice([-3, -1, count + 1, count + 3, 2 ** 31 - 1]), rng.randint(0, count)]:
            q(f"the caret to {offset} in {label}", lambda: text.setCaretOffset(offset))
            caret = q(f"the caret of {label}", lambda: text.caretOffset)
            now = q(f"the character count of {label}", lambda: text.characterCount)
            if caret is not None and now is not None and not 0 <= caret <= now:
                self.inconsistent(label, f"the caret is at {caret} of {now} characters after a move to {offset}")
        for _ in range(2):
            index = rng.choice([-1, 0, 0, 1, 5])
            start, end = rng.randint(-3, count + 3), rng.randint(-3, count + 3)
            kind = rng.choice(["set", "add", "remove"])
            if kind == "set":
                q(f"selection {index} to [{start}, {end}) in {label}", lambda: text.setSelection(index, start, end))
            elif kind == "add":
                q(f"a selection [{start}, {end}) in {label}", lambda: text.addSelection(start, end))
            else:
                q(f"no selection {index} in {label}", lambda: text.removeSelection(index))
            selections = q(f"the selection count of {label}", text.getNSelections)
            now = q(f"the character count of {label}", lambda: text.characterCount)
            if selections is None or now is None:
                continue
            for i in range(-1, selections + 2):
                got = q(f"selection {i} of {label}", lambda: text.getSelection(i))
                if got is not None and 0 <= i < selections and not 0 <= min(got) <= max(got) <= now:
                    self.inconsistent(label, f"selection {i} is {got} of {now} characters")

    def ask_editable(self, node, label):
        q, rng = self.question, self.rng
        _, count, _ = self.text_state(node, label)
        editable = q(f"the editable text of {label}", node.queryEditableText)
        if editable is None or count is None:
            return
        start, end = rng.randint(-3, count + 3), rng.randint(-3, count + 3)
        digits = "".join(rng.choice("0123456789.-_ ") for _ in range(rng.randint(0, 8)))
        kind = rng.choice(["insert", "delete", "contents"])
        if kind == "insert":
            q(f"insert {digits!r} at {start} into {label}", lambda: editable.insertText(start, digits, len(digits)))
        elif kind == "delete":
            q(f"delete [{start}, {end}) of {label}", lambda: editable.deleteText(start, end))
        else:
            q(f"the text {digits!r} into {label}", lambda: editable.setTextContents(digits))

    def ask_value(self, node, label):
        q, rng = self.question, self.rng
        value = q(f"the value of {label}", node.queryValue)
        if value is None:
            return
        low = q(f"the minimum of {label}", lambda: value.minimumValue)
        high = q(f"the maximum of {label}", lambda: value.maximumValue)
        q(f"the step of {label}", lambda: value.minimumIncrement)
        if low is None or high is None:
            return
        wanted = rng.choice([low - 1, high + 1, low - 1e9, high + 1e9] + ODD_VALUES +
                            [rng.uniform(low, high) if math.isfinite(high - low) else 0])
        q(f"the value of {label} to {wanted!r}", lambda: setattr(value, "currentValue", wanted))
        current = q(f"the value of {label}", lambda: value.currentValue)
        low = q(f"the minimum of {label}", lambda: value.minimumValue)
        high = q(f"the maximum of {label}", lambda: value.maximumValue)
        if None not in (current, low, high) and low <= high and not low <= current <= high:
            self.inconsistent(label, f"the value is {current!r} of {low!r} to {high!r} after setting {wanted!r}")

    def ask_action(self, node, label):
        q, rng = self.question, self.rng
        action = q(f"the actions of {label}", node.queryAction)
        if action is None:
            return
        count = q(f"the action count of {label}", lambda: action.nActions)
        if count is None:
            return
        for i in range(-1, count + 2):
            for what, ask in [("name", action.getName), ("description", action.getDescription),
                              ("key binding", action.getKeyBinding)]:
                q(f"the {what} of action {i} of {label}", lambda: ask(i))
        for i in [-1, count, count + 7]:
            q(f"action {i} of {label}", lambda: action.doAction(i))
        # A real action now and then, never Quit's: the run ends the program through it at the end.
        if count and rng.random() < 0.15 and node != self.program.quit:
            i = rng.randrange(count)
            name = q(f"the name of action {i} of {label}", lambda: action.getName(i))
            self.step(f"  action {i} ({name}) of {label}")
            q(f"action {i} of {label}", lambda: action.doAction(i))

    def ask_image(self, node, label):
        q = self.question
        image = q(f"the image of {label}", node.queryImage)
        if image is None:
            return
        for what, ask in [("description", lambda: image.imageDescription), ("locale", lambda: image.imageLocale),
                          ("size", image.getImageSize)] + \
                         [(f"extents {c}", lambda c=c: image.getImageExtents(c)) for c in COORDS] + \
                         [(f"position {c}", lambda c=c: image.getImagePosition(c)) for c in COORDS]:
            q(f"the image {what} of {label}", ask)

    def ask_selection(self, node, label):
        q, rng = self.question, self.rng
        selection = q(f"the selection of {label}", node.querySelection)
        count = q(f"the child count of {label}", lambda: node.childCount)
        if selection is None or count is None:
            return
        selected = q(f"the selected count of {label}", lambda: selection.nSelectedChildren) or 0
        for i in [-1, selected, selected + 1]:
            q(f"selected child {i} of {label}", lambda: selection.getSelectedChild(i))
        for i in [-1, count, count + 1, rng.randint(-2, count + 2)]:
            q(f"whether child {i} of {label} is selected", lambda: selection.isChildSelected(i))
        i = rng.choice([-1, count, count + 5])
        q(f"child {i} of {label} selected", lambda: selection.selectChild(i))
        q(f"child {i} of {label} deselected", lambda: selection.deselectChild(i))

    def ask_table(self, node, label):
        q, rng = self.question, self.rng
        table = q(f"the table of {label}", node.queryTable)
        if table is None:
            return
        rows = q(f"the row count of {label}", lambda: table.nRows) or 0
        columns = q(f"the column count of {label}", lambda: table.nColumns) or 0
        cells = [(-1, 0), (0, -1), (rows, 0), (0, columns), (rng.randint(-2, rows + 2), rng.randint(-2, columns + 2))]
        for r, c in cells:
            q(f"cell ({r}, {c}) of {label}", lambda: table.getAccessibleAt(r, c))
            q(f"the index of cell ({r}, {c}) of {label}", lambda: table.getIndexAt(r, c))
        for i in [-1, rows, rng.randint(0, max(rows - 1, 0))]:
            q(f"the description of row {i} of {label}", lambda: table.getRowDescription(i))
            q(f"whether row {i} of {label} is selected", lambda: table.isRowSelected(i))
        for i in [-1, columns]:
            q(f"the description of column {i} of {label}", lambda: table.getColumnDescription(i))

    # The run.

    def one_step(self):
        rng = self.rng
        kind = rng.choices(["keys", "mouse", "chart", "periods", "ask"], [30, 22, 6, 1.5, 42])[0]
        if kind == "keys":
            self.keys()
        elif kind == "periods":
            self.open_periods()
        elif kind == "mouse":
            self.mouse()
        elif kind == "chart":
            self.over_chart()
        else:
            self.refresh_nodes()
            for _ in range(rng.randint(1, 3)):
                self.ask(self.pick_node())
        pump()

    def ended_through_quit(self):
        """A space press can reach Quit before the focus there shows on the bus: the program then
        ends normally, having written its settings since, and the file is checked as after the
        run's own Quit."""
        process = self.program.process
        if time.monotonic() - self.space_at > 15:
            return False
        try:
            code = process.wait(EXIT_WAIT)
        except subprocess.TimeoutExpired:
            return False
        path = os.path.join(self.config, "Kelvara", "reg.reg")
        if code != 0 or not os.path.exists(path) or os.stat(path).st_mtime < self.space_clock - 1:
            return False
        self.program.stderr.close()
        self.program.check_stderr()
        self.milestone("the program ended through Quit after a space press")
        self.counts["sessions ended by a space press on Quit"] += 1
        check_settings(self.config, self.prepared)
        return True

    def run(self, seconds):
        if self.rng.random() < 0.5:
            text, newline, foreign = prepared_settings(self.rng)
            os.makedirs(os.path.join(self.config, "Kelvara"))
            with open(os.path.join(self.config, "Kelvara", "reg.reg"), "w", newline="") as f:
                f.write(text)
            self.prepared = (text, newline, foreign)
            self.milestone("start on a prepared settings file")
        self.start()
        began = time.monotonic()
        checked = began
        while time.monotonic() - began < seconds:
            try:
                self.one_step()
            except Failure:
                if not self.ended_through_quit():
                    raise
                self.start()
                continue
            if self.program.process.poll() is not None:
                if not self.ended_through_quit():
                    self.program.check_stderr()
                    raise Failure(f"the program ended by itself ({exit_text(self.program.process.returncode)})")
                self.start()
                continue
            if time.monotonic() - checked > CHECK_EVERY:
                self.check_answers("running")
                self.dismiss()
                self.keep_focus()
                checked = time.monotonic()
        self.check_answers("at the end of the run")
        data, stored = self.end_through_quit()
        self.read_back(data, stored)


def walk(node, depth):
    """node and its descendants down to depth levels, each child once."""
    yield node
    if depth <= 0:
        return
    count = node.childCount
    for i in range(max(count, 0)):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth - 1)


def describe(node):
    """role 'name', or a note that the object is gone."""
    try:
        return f"{node.getRoleName()} {node.name!r}"
    except Exception:
        return "an object that went away"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--seconds", type=float, default=180, help="how long to throw input (default 180)")
    parser.add_argument("--seed", type=int, help="repeats a run's choices (default: a new one)")
    parser.add_argument("--steps", help="writes every step to this file")
    args = parser.parse_args()
    global TITLE, GEOMETRY
    TITLE, GEOMETRY = programinfo.read(os.path.dirname(os.path.abspath(args.program)))
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "big")
    print(f"random run: seed {seed}, {args.seconds:g} s; repeat with --seed {seed}", flush=True)

    steps_file = open(args.steps, "w") if args.steps else None
    home = tempfile.TemporaryDirectory()
    run = Run(random.Random(seed), args.program, home.name, steps_file)
    began = time.monotonic()
    status = 0
    try:
        run.run(args.seconds)
    except Failure as failure:
        status = 1
        print(f"FAIL: {failure}", file=sys.stderr)
        print(f"The last steps (seed {seed}):", file=sys.stderr)
        for text in run.steps:
            print(f"  {text}", file=sys.stderr)
    finally:
        if run.program:
            run.program.kill()
        if steps_file:
            steps_file.close()
        counts = ", ".join(f"{n} {what}" for what, n in sorted(run.counts.items()))
        print(f"random run, seed {seed}: {time.monotonic() - began:.0f} s, {run.sessions} program starts; {counts}")
        for text in run.milestones:
            print(f"  {text}")
        seen = ", ".join(f"{what} {n}x" for what, n in run.windows_seen.most_common())
        print(f"  windows found by the tree walks: {seen}")
        errors = ", ".join(f"{what} {n}x" for what, n in run.errors.most_common())
        print(f"  questions answered with an error: {errors or 'none'}")
        print(f"  the slowest answer: {run.slowest[0]:.2f} s, to {run.slowest[1]}")
        if run.program and status == 0:
            warnings = collections.Counter(line for line in run.program.stderr_text().splitlines() if line.strip())
            for line, n in warnings.most_common(8):
                print(f"  the program's stderr, {n}x: {line[:160]}")
        home.cleanup()
    if status == 0:
        print("PASS")
    sys.exit(status)


if __name__ == "__main__":
    main()
